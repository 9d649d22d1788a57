#pragma once
#include "base/interface_id.h"

// Every identifier the module answers or asks for, fixed at build time.
// The comment gives the registry text form.

// clang-format off
inline constexpr InterfaceId kIUnknownBaseId = MakeInterfaceId(0x00000000, 0x00000000, 0xC0000000, 0x00000046);  // 00000000-0000-0000-C000-000000000046: base interface
inline constexpr InterfaceId kIChangeReceiverId = MakeInterfaceId(0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E);  // F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E: answered by every FObject
inline constexpr InterfaceId kIPluginFactoryId = MakeInterfaceId(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);  // 7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F: class factory, version 1
inline constexpr InterfaceId kIPluginFactory2Id = MakeInterfaceId(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);  // 0007B650-F24B-4C0B-A464-EDB9F00B2ABB: class factory, version 2
inline constexpr InterfaceId kIPluginFactory3Id = MakeInterfaceId(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);  // 4555A2AB-C123-4E57-9B12-291036878931: class factory, version 3
inline constexpr InterfaceId kIComponentBaseId = MakeInterfaceId(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);  // 22888DDB-156E-45AE-8358-B34808190625: file handler: attach and detach
inline constexpr InterfaceId kIAudioFileHandlerId = MakeInterfaceId(0x64328F78, 0xB6AB4DDE, 0xAB7ADC88, 0x31E65A1B);  // 64328F78-B6AB-4DDE-AB7A-DC8831E65A1B: file handler: format, reader, writer, settings
inline constexpr InterfaceId kIHandlerExtrasId = MakeInterfaceId(0x12BCD07B, 0x7C694336, 0xB7DA77C3, 0x444A0CD0);  // 12BCD07B-7C69-4336-B7DA-77C3444A0CD0: file handler's second interface
inline constexpr InterfaceId kIAudioFileReaderId = MakeInterfaceId(0xF79F96F0, 0x063F42E0, 0xA07B2B5A, 0xD5079134);  // F79F96F0-063F-42E0-A07B-2B5AD5079134: reader
inline constexpr InterfaceId kIAudioFileWriterId = MakeInterfaceId(0xB62E97AA, 0xE66146FA, 0x84F469C0, 0xB78934F8);  // B62E97AA-E661-46FA-84F4-69C0B78934F8: writer
inline constexpr InterfaceId kIEncoderSettingsId = MakeInterfaceId(0x14FF54EC, 0x92324F54, 0x0889374F, 0xD3C021D0);  // 14FF54EC-9232-4F54-0889-374FD3C021D0: encoder settings
inline constexpr InterfaceId kIViewFactoryId = MakeInterfaceId(0x53D29FE8, 0xED00400B, 0x9E6D4DD8, 0x0444B116);  // 53D29FE8-ED00-400B-9E6D-4DD80444B116: encoder settings: view creation
inline constexpr InterfaceId kIParameterControllerId = MakeInterfaceId(0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);  // 0466B781-A086-11D5-BECC-00A0C9A636BC: settings and tag editor controller
inline constexpr InterfaceId kIHostContextId = MakeInterfaceId(0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B);  // EEC89683-80DB-4336-9177-273E138A763B: asked of the host's context object
inline constexpr InterfaceId kIHostTextId = MakeInterfaceId(0x43634416, 0x41C14C3B, 0x85593DE8, 0xAA53E652);  // 43634416-41C1-4C3B-8559-3DE8AA53E652: host text object
inline constexpr InterfaceId kIUIServiceId = MakeInterfaceId(0x83424C65, 0xEFD34800, 0xBD108C37, 0x0499F9D4);  // 83424C65-EFD3-4800-BD10-8C370499F9D4: host UI service
inline constexpr InterfaceId kIPreferenceStoreId = MakeInterfaceId(0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC);  // 14960B00-A154-11D5-BECC-00A0C9A636BC: host preference store
inline constexpr InterfaceId kIPreferenceTextStoreId = MakeInterfaceId(0x1464F3B4, 0x08D64A65, 0xAFB8066A, 0x898649A4);  // 1464F3B4-08D6-4A65-AFB8-066A898649A4: host preference store with text
inline constexpr InterfaceId kIMediaDateId = MakeInterfaceId(0x7B671324, 0x77274BAC, 0xB4784F83, 0xADA71F13);  // 7B671324-7727-4BAC-B478-4F83ADA71F13: host date object
inline constexpr InterfaceId kIMediaDateFieldsId = MakeInterfaceId(0x4EB6B471, 0x20754DB3, 0xB0734209, 0xEC3F24C1);  // 4EB6B471-2075-4DB3-B073-4209EC3F24C1: host date object, year access
inline constexpr InterfaceId kIParameterOptionsId = MakeInterfaceId(0xF9EAE1EF, 0x63734416, 0x856041B3, 0x8BF8BB15);  // F9EAE1EF-6373-4416-8560-41B38BF8BB15: asked of every host parameter
inline constexpr InterfaceId kIParameterEntriesId = MakeInterfaceId(0xD96D547F, 0xA0C44C71, 0xB6293249, 0x0B911ACD);  // D96D547F-A0C4-4C71-B629-32490B911ACD: host list parameter entries
inline constexpr InterfaceId kToggleParameterClassId = MakeInterfaceId(0xD2D767F5, 0xA3B74B44, 0x8A8A83FD, 0x04C1B489);  // D2D767F5-A3B7-4B44-8A8A-83FD04C1B489: toggle parameter kind
inline constexpr InterfaceId kIntegerParameterClassId = MakeInterfaceId(0x037B1E33, 0xF3644539, 0x92F209B8, 0x2602C80B);  // 037B1E33-F364-4539-92F2-09B82602C80B: integer parameter kind
inline constexpr InterfaceId kTextParameterClassId = MakeInterfaceId(0x96512EB9, 0x2DE84960, 0xB2684A13, 0x1CF7C5F8);  // 96512EB9-2DE8-4960-B268-4A131CF7C5F8: text parameter kind
inline constexpr InterfaceId kListParameterClassId = MakeInterfaceId(0x5730772A, 0x32DA4950, 0xBD57EC7C, 0x821EDC4E);  // 5730772A-32DA-4950-BD57-EC7C821EDC4E: list parameter kind
inline constexpr InterfaceId kMP3FileHandlerClassId = MakeInterfaceId(0xBA89694A, 0x489C4E4D, 0x83001D7A, 0xEA93B674);  // BA89694A-489C-4E4D-8300-1D7AEA93B674: the module's one class
// clang-format on
