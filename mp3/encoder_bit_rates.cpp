/*
 * Defines the bit-rate menu in ascending order, which the settings rely on when they pick the
 * largest entry not above a value.
 */
#include "mp3/encoder_bit_rates.h"

namespace encoder_rates {

const BitRateEntry kBitRates[kBitRateCount] = {
    {u"8", 8},     {u"16", 16},   {u"18", 18},   {u"20", 20},   {u"24", 24},   {u"32", 32},   {u"40", 40},
    {u"48", 48},   {u"56", 56},   {u"64", 64},   {u"80", 80},   {u"96", 96},   {u"112", 112}, {u"128", 128},
    {u"160", 160}, {u"192", 192}, {u"224", 224}, {u"256", 256}, {u"320", 320},
};

}  // namespace encoder_rates
