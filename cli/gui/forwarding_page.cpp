/*
 * Builds a page that refreshes to the address after 0 seconds and offers the same address as a
 * link.
 */
#include "cli/gui/forwarding_page.h"

#include "apphost/view_html.h"

namespace cli {

std::string ForwardingPage(const std::string& url) {
    // Both uses below stand in quoted attributes, where a bare quote would end the value early.
    const std::string address = apphost::EscapeHtml(url);
    return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"refresh\" content=\"0;url=" +
           address +
           "\">\n<title>mp3host</title></head>\n"
           "<body><p><a href=\"" +
           address + "\">Open mp3host</a></p></body></html>\n";
}

}  // namespace cli
