/* The module's binary interface as a host sees it: plain C, no header of the project.
 * The module is loaded with dlopen and every object is driven through its table of
 * function pointers (the first pointer of an object; slot n is the n-th entry; the
 * object comes first in every call, references are pointers).
 *
 * Usage: abi_test MODULE_FILE. Exit status 0 when every check held.
 *
 * Sections: entry points, factory, handler, then one section per object the handler
 * makes (reader, writer, settings). A new section is a function taking the handler and
 * the host objects, called from main. */
#include <dlfcn.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---------------------------------------------------------------- checks */

static int g_checks, g_failures;

/* A failed check is counted and printed but does not stop the run, so a test that goes on to use a
   pointer has to guard against null itself. */
static void check(int ok, const char* what, const char* file, int line) {
    ++g_checks;
    if (!ok) {
        ++g_failures;
        fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    }
}
#define CHECK(cond) check((cond) != 0, #cond, __FILE__, __LINE__)

static void check_int(long long actual, long long expected, const char* what, const char* file, int line) {
    ++g_checks;
    if (actual != expected) {
        ++g_failures;
        fprintf(stderr, "%s:%d: %s is %lld (0x%llx), expected %lld (0x%llx)\n", file, line, what, actual,
                (unsigned long long)actual, expected, (unsigned long long)expected);
    }
}
/* `actual` is evaluated once and otherwise just turned into text, so calls with side effects such
   as release() may stand in it. */
#define CHECK_INT(actual, expected) check_int((long long)(actual), (long long)(expected), #actual, __FILE__, __LINE__)

/* Counts as one check whatever the size, and reports the first differing byte, whose index can be
   compared directly with the record offsets. */
static void check_bytes(const void* actual, const void* expected, size_t size, const char* what, const char* file,
                        int line) {
    ++g_checks;
    const uint8_t* a = actual;
    const uint8_t* e = expected;
    for (size_t i = 0; i < size; ++i) {
        if (a[i] != e[i]) {
            ++g_failures;
            fprintf(stderr, "%s:%d: %s differs first at byte %zu: 0x%02X, expected 0x%02X\n", file, line, what, i, a[i],
                    e[i]);
            return;
        }
    }
}
#define CHECK_BYTES(actual, expected, size) check_bytes((actual), (expected), (size), #actual, __FILE__, __LINE__)

/* True for a size of 0, which the widest class record relies on when no bytes are left behind it. */
static int is_filled(const void* bytes, size_t size, uint8_t value) {
    const uint8_t* p = bytes;
    for (size_t i = 0; i < size; ++i)
        if (p[i] != value) return 0;
    return 1;
}

/* ---------------------------------------------------------------- identifiers and results */

typedef struct {
    uint8_t bytes[16];
} Id;

/* Declaration words to memory bytes: w1 little-endian, w2's halves little-endian, w3 and w4 big-endian. */
static Id make_id(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    Id id;
    /* For 0x7A4D811C, 0x52114A1F, 0xAED9D2EE the bytes are 1C 81 4D 7A, then 11 52 1F 4A, then AE
       D9 D2 EE: w2 is two 16-bit fields, so its upper half comes first and the swap stays within
       each half. */
    const uint32_t halves[2] = {w2 >> 16, w2 & 0xFFFF};
    for (int i = 0; i < 4; ++i) id.bytes[i] = (uint8_t)(w1 >> (8 * i));
    for (int h = 0; h < 2; ++h) {
        id.bytes[4 + 2 * h] = (uint8_t)halves[h];
        id.bytes[5 + 2 * h] = (uint8_t)(halves[h] >> 8);
    }
    for (int i = 0; i < 4; ++i) {
        id.bytes[8 + i] = (uint8_t)(w3 >> (24 - 8 * i));
        id.bytes[12 + i] = (uint8_t)(w4 >> (24 - 8 * i));
    }
    return id;
}

static int same_id(const Id* a, const Id* b) { return memcmp(a->bytes, b->bytes, 16) == 0; }

enum {
    S_OK = 0,
    S_FALSE = 1,
};
/* The cast makes the code negative, as the slots return it. CHECK_INT widens both sides to long
   long, where an unsigned 0x80004001 would be 2147500033 and the returned value -2147467263, so
   they would not match. */
#define E_NOTIMPL ((int32_t)0x80004001u)
#define E_NOINTERFACE ((int32_t)0x80004002u)
#define E_INVALIDARG ((int32_t)0x80070057u)

static Id IID_UNKNOWN, IID_FACTORY1, IID_FACTORY2, IID_FACTORY3, IID_COMPONENT, IID_HANDLER, IID_EXTRAS, IID_READER,
    IID_WRITER, IID_HOST_CONTEXT, IID_HOST_TEXT, CLASS_HANDLER, ID_ZERO;

/* Has to run before the first query: until then the ids are zero bytes and would compare equal to
   one another. */
static void init_ids(void) {
    IID_UNKNOWN = make_id(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    IID_FACTORY1 = make_id(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    IID_FACTORY2 = make_id(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    IID_FACTORY3 = make_id(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    IID_COMPONENT = make_id(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    IID_HANDLER = make_id(0x64328F78, 0xB6AB4DDE, 0xAB7ADC88, 0x31E65A1B);
    IID_EXTRAS = make_id(0x12BCD07B, 0x7C694336, 0xB7DA77C3, 0x444A0CD0);
    IID_READER = make_id(0xF79F96F0, 0x063F42E0, 0xA07B2B5A, 0xD5079134);
    IID_WRITER = make_id(0xB62E97AA, 0xE66146FA, 0x84F469C0, 0xB78934F8);
    IID_HOST_CONTEXT = make_id(0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B);
    IID_HOST_TEXT = make_id(0x43634416, 0x41C14C3B, 0x85593DE8, 0xAA53E652);
    CLASS_HANDLER = make_id(0xBA89694A, 0x489C4E4D, 0x83001D7A, 0xEA93B674);
    memset(&ID_ZERO, 0, sizeof ID_ZERO);
}

/* ---------------------------------------------------------------- raw tables */

typedef void (*AnyFn)(void);

/* Slot `n` of the object's table. */
static AnyFn slot(void* object, int n) { return (*(AnyFn**)object)[n]; }

/* The object is passed explicitly as the first argument, where a C++ method receives `this`. */
typedef int32_t (*QueryFn)(void*, const Id*, void**);
typedef int32_t (*CountFn)(void*);

static int32_t query(void* object, const Id* id, void** out) { return ((QueryFn)slot(object, 0))(object, id, out); }
static int32_t add_ref(void* object) { return ((CountFn)slot(object, 1))(object); }
static int32_t release(void* object) { return ((CountFn)slot(object, 2))(object); }
/* Reads the count without changing it: the added reference is dropped at once, and release returns
   what is left. The object must still be alive, held by at least one reference. */
static int32_t count_of(void* object) {
    add_ref(object);
    return release(object);
}

/* Asks `object` for `id` and checks the answer: `expected` (the pointer the id must give) or a refusal. */
static void check_query(void* object, const Id* id, void* expected, const char* what) {
    void* out = (void*)&out; /* anything but null, to see the refusal write null */
    /* The count is read before and after through the same pointer, so the check also works when
       `expected` is another table of the object. */
    const int32_t before = count_of(object);
    const int32_t result = query(object, id, &out);
    if (expected) {
        if (result != S_OK || out != expected) {
            ++g_failures;
            fprintf(stderr, "query %s: result 0x%X, pointer %p, expected %p\n", what, (unsigned)result, out, expected);
        }
        /* A granted query hands the caller one reference, visible in the count of the object
           asked; the release below gives it back so that checks can follow one another. */
        CHECK_INT(count_of(object), before + 1);
        if (result == S_OK && out) release(out);
    } else {
        if (result != E_NOINTERFACE || out != NULL) {
            ++g_failures;
            fprintf(stderr, "query %s: result 0x%X, pointer %p, expected a refusal\n", what, (unsigned)result, out);
        }
        /* A refusal must leave the count as it was, or the object could not be freed later. */
        CHECK_INT(count_of(object), before);
    }
    /* Stands for the combined check of result and pointer; the count comparison above is added by
       CHECK_INT itself. */
    ++g_checks;
}

/* ---------------------------------------------------------------- expected records */

static void put_text8(uint8_t* record, size_t offset, const char* text) { memcpy(record + offset, text, strlen(text)); }

/* Writes the low byte of each unit and leaves the high byte alone, so the record must be zeroed
   first and the text plain ASCII. A name at offset 52 puts 'M' at 52 and 'P' at 54. */
static void put_text16(uint8_t* record, size_t offset, const char* text) {
    for (size_t i = 0; text[i]; ++i) record[offset + 2 * i] = (uint8_t)text[i];
}

/* Little-endian by shifts, whatever the byte order of the machine: 0x7FFFFFFF at offset 16 becomes
   FF FF FF 7F. */
static void put_u32(uint8_t* record, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) record[offset + i] = (uint8_t)(value >> (8 * i));
}

/* Written as numbers because the test includes no project header: a changed record then fails here
   instead of changing the expectation with it. */
enum {
    kFactoryRecordSize = 452,
    kClassRecordSize = 116,
    kClassRecordExSize = 440,
    kClassRecordWideSize = 696,
    kFormatDescriptionSize = 76,
};

static const char kCategory[] = "AudioFileHandler";
static const char kName[] = "MPEG 1 Layer 3 (Harwendale)";
static const char kVersion[] = "2.5.0.164";
static const char kSdkVersion[] = "1.0";

/* Fills the 52 bytes that the three class record forms share. Fields not put in afterwards, such
   as subCategories and vendor, stay zero and are thereby expected to be empty. */
static void expected_class_head(uint8_t* record) {
    memcpy(record, CLASS_HANDLER.bytes, 16);
    put_u32(record, 16, 0x7FFFFFFF);
    put_text8(record, 20, kCategory);
}

/* ---------------------------------------------------------------- host objects written in C */

/* A host object: its table, its count, and what it saw. */
typedef struct HostObject {
    /* Must stay the first member, since the module finds the functions through the first pointer
       of the object. */
    const void* table;
    /* Changed by the module through slots 1 and 2, so a test can tell from it whether a reference
       was kept or given back. */
    int32_t refs;
    int calls;
    uint16_t message[64]; /* for the receiver */
} HostObject;

static int32_t host_add_ref(HostObject* self) { return ++self->refs; }
static int32_t host_release(HostObject* self) { return --self->refs; } /* static objects: never freed */
/* Fills slots that are not expected to be called, so that the slots behind them keep their
   numbers. */
static int32_t host_reserved(HostObject* self) {
    (void)self;
    return E_NOTIMPL;
}

/* The query of the host objects: grants the base id and `own`, with a reference for the caller,
   and refuses the rest with null. A null `own` leaves the base id alone. */
static int32_t answer(HostObject* self, const Id* id, const Id* own, void** out) {
    if (same_id(id, &IID_UNKNOWN) || (own && same_id(id, own))) {
        *out = self;
        host_add_ref(self);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

/* Host text: slot 7 turns an 8-bit text into 16-bit units kept in the object. */
static uint16_t g_hostTextUnits[128];
static int32_t text_query(HostObject* self, const Id* id, void** out) { return answer(self, id, &IID_HOST_TEXT, out); }
/* The units live in one static buffer, so a second call overwrites the text of the first. A null
   text gives an empty one, and at 127 units the copy stops to leave room for the terminator. */
static const uint16_t* text_assign8(HostObject* self, const char* text) {
    size_t i = 0;
    ++self->calls;
    /* The cast keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9, where a signed char would
       give 0xFFE9. */
    for (; text && text[i] && i < 127; ++i) g_hostTextUnits[i] = (uint8_t)text[i];
    g_hostTextUnits[i] = 0;
    return g_hostTextUnits;
}
/* Member order is slot order: three base slots, then four reserved ones at 3 to 6, which puts
   assignText8 at 7. */
static const struct {
    int32_t (*query)(HostObject*, const Id*, void**);
    int32_t (*addRef)(HostObject*);
    int32_t (*release)(HostObject*);
    int32_t (*reserved[4])(HostObject*);
    const uint16_t* (*assignText8)(HostObject*, const char*);
} kTextTable = {
    text_query, host_add_ref, host_release, {host_reserved, host_reserved, host_reserved, host_reserved}, text_assign8};
/* Starts without references; context_create adds one for each caller, so a count back at 0 means
   that the module released what it got. */
static HostObject g_hostText = {&kTextTable, 0, 0, {0}};

/* Host context: answers IHostContext; slot 3 makes the host text object. */
static int32_t context_query(HostObject* self, const Id* id, void** out) {
    return answer(self, id, &IID_HOST_CONTEXT, out);
}
static int32_t context_create(HostObject* self, const Id* id, void** out) {
    /* Counts refused requests too. */
    ++self->calls;
    if (same_id(id, &IID_HOST_TEXT)) {
        *out = &g_hostText;
        host_add_ref(&g_hostText);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}
static const struct {
    int32_t (*query)(HostObject*, const Id*, void**);
    int32_t (*addRef)(HostObject*);
    int32_t (*release)(HostObject*);
    int32_t (*createInstance)(HostObject*, const Id*, void**);
} kContextTable = {context_query, host_add_ref, host_release, context_create};

/* Receiver for pending errors: slot 4 takes a 16-bit text. Answers only the base id. */
static int32_t receiver_query(HostObject* self, const Id* id, void** out) { return answer(self, id, NULL, out); }
/* Copies the text into the object, so it can still be read when the sender has let go of its own.
   63 units and the terminator fill `message`. */
static void receiver_receive(HostObject* self, const uint16_t* text) {
    size_t i = 0;
    ++self->calls;
    for (; text && text[i] && i < 63; ++i) self->message[i] = text[i];
    self->message[i] = 0;
}
static const struct {
    int32_t (*query)(HostObject*, const Id*, void**);
    int32_t (*addRef)(HostObject*);
    int32_t (*release)(HostObject*);
    int32_t (*reserved)(HostObject*);
    void (*receive)(HostObject*, const uint16_t*);
} kReceiverTable = {receiver_query, host_add_ref, host_release, host_reserved, receiver_receive};

typedef struct Host {
    HostObject context;
    HostObject receiver;
} Host;

/* The single reference on context and receiver is the test's own, so a count of 2 means that the
   module holds one. The text object is static and is therefore reset here by hand. */
static void init_host(Host* host) {
    memset(host, 0, sizeof *host);
    host->context.table = &kContextTable;
    host->context.refs = 1;
    host->receiver.table = &kReceiverTable;
    host->receiver.refs = 1;
    g_hostText.refs = 0;
    g_hostText.calls = 0;
}

/* ---------------------------------------------------------------- the module */

typedef bool (*BoolFn)(void);
typedef void* (*FactoryFn)(void);

typedef struct Module {
    void* library;
    /* dlsym returns a void pointer, which ISO C does not convert to a function pointer;
       load_module therefore stores it through a void** to the member. */
    BoolFn initDll;
    BoolFn exitDll;
    FactoryFn getPluginFactory;
} Module;

static int load_module(Module* module, const char* path) {
    memset(module, 0, sizeof *module);
    /* RTLD_NOW resolves the module's undefined functions at once, so a missing one fails here with
       a message and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookups
       of libraries loaded later. */
    module->library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module->library) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 0;
    }
    *(void**)&module->initDll = dlsym(module->library, "InitDll");
    *(void**)&module->exitDll = dlsym(module->library, "ExitDll");
    *(void**)&module->getPluginFactory = dlsym(module->library, "GetPluginFactory");
    if (!module->initDll || !module->exitDll || !module->getPluginFactory) {
        fprintf(stderr, "%s lacks an entry point\n", path);
        return 0;
    }
    return 1;
}

/* ---------------------------------------------------------------- section: entry points */

static void test_entry_points(const Module* module) {
    /* The counter runs -1, 0, 1, 2, 1, 0. Exit has to answer false below zero and true for a
       matched call, and the section ends at 0, so main can start with a fresh pair. */
    CHECK(!module->exitDll()); /* unmatched: the counter goes negative */
    CHECK(module->initDll());  /* back to 0 */
    CHECK(module->initDll());
    CHECK(module->initDll());
    CHECK(module->exitDll());
    CHECK(module->exitDll());
}

/* ---------------------------------------------------------------- section: factory */

typedef int32_t (*RecordFn)(void*, void*);
typedef int32_t (*IndexedRecordFn)(void*, int32_t, void*);
typedef int32_t (*CreateObjectFn)(void*, const Id*, const Id*, void**);
typedef int32_t (*ReservedFn)(void*, void*);

static int32_t get_class_count(void* factory) { return ((CountFn)slot(factory, 4))(factory); }
static int32_t create_object(void* factory, const Id* classId, const Id* id, void** out) {
    return ((CreateObjectFn)slot(factory, 6))(factory, classId, id, out);
}

static void test_factory_records(void* factory) {
    /* Both buffers have the size of the widest record, so the shorter ones leave a tail in which a
       write past the end shows. */
    uint8_t actual[kClassRecordWideSize];
    uint8_t expected[kClassRecordWideSize];

    /* The filler differs from the zero padding expected below, so a byte the module leaves
       unwritten is reported as a difference. */
    memset(actual, 0xCC, sizeof actual);
    memset(expected, 0, sizeof expected);
    CHECK_INT(((RecordFn)slot(factory, 3))(factory, actual), S_OK);
    put_text8(expected, 0, "Valdoreth Media Technologies");
    put_text8(expected, 64, "http:");
    put_u32(expected, 448, 16);
    /* Compares vendor and url, bytes 0 to 319, then the flags at 448; the 128 bytes between them
       are checked by form alone. */
    CHECK_BYTES(actual, expected, 320);
    CHECK_BYTES(actual + 448, expected + 448, 4);
    /* The e-mail address is the maker's: some text, zero-padded to its 128 bytes. */
    const size_t emailLength = strnlen((const char*)actual + 320, 128);
    /* A length of 128 would mean that the text has no terminator within its field. */
    CHECK(emailLength > 0 && emailLength < 128);
    CHECK(is_filled(actual + 320 + emailLength, 128 - emailLength, 0));
    /* The factory record accepts null with success, unlike the class records below, which refuse
       it. */
    CHECK_INT(((RecordFn)slot(factory, 3))(factory, NULL), S_OK);

    CHECK_INT(get_class_count(factory), 1);

    /* The same expectations are run through the three record slots; the size also selects which
       fields the form has and where they lie. */
    struct {
        int slotIndex;
        size_t size;
    } const forms[] = {{5, kClassRecordSize}, {7, kClassRecordExSize}, {8, kClassRecordWideSize}};
    for (size_t f = 0; f < sizeof forms / sizeof forms[0]; ++f) {
        const IndexedRecordFn get = (IndexedRecordFn)slot(factory, forms[f].slotIndex);
        const size_t size = forms[f].size;
        memset(expected, 0, sizeof expected);
        expected_class_head(expected);
        /* The 16-bit name ends at 52 + 128 = 180 and the 8-bit one at 52 + 64 = 116, which is
           where the class flags follow. */
        if (size == kClassRecordWideSize) {
            put_text16(expected, 52, kName);
            put_u32(expected, 180, 30);
            put_text16(expected, 440, kVersion);
            put_text16(expected, 568, kSdkVersion);
        } else {
            put_text8(expected, 52, kName);
            /* The shortest form ends with the name at byte 116, so flags and versions are put in
               just for the extended one. */
            if (size == kClassRecordExSize) {
                put_u32(expected, 116, 30);
                put_text8(expected, 312, kVersion);
                put_text8(expected, 376, kSdkVersion);
            }
        }
        memset(actual, 0xCC, sizeof actual);
        CHECK_INT(get(factory, 0, actual), S_OK);
        CHECK_BYTES(actual, expected, size);
        CHECK(is_filled(actual + size, sizeof actual - size, 0xCC)); /* nothing beyond the record */

        /* With one class, -1 and 1 are the nearest indexes outside the range, and the two extremes
           show that the range test holds at the limits of the type. */
        const int32_t badIndexes[] = {-1, 1, INT32_MIN, INT32_MAX};
        for (size_t i = 0; i < sizeof badIndexes / sizeof badIndexes[0]; ++i) {
            memset(actual, 0xCC, sizeof actual);
            CHECK_INT(get(factory, badIndexes[i], actual), E_INVALIDARG);
            /* A refused index must leave the caller's record untouched. */
            CHECK(is_filled(actual, sizeof actual, 0xCC));
        }
        CHECK_INT(get(factory, 0, NULL), E_INVALIDARG);
    }

    int anything = 0;
    /* The answer must be the same with and without an argument. */
    CHECK_INT(((ReservedFn)slot(factory, 9))(factory, NULL), E_NOTIMPL);
    CHECK_INT(((ReservedFn)slot(factory, 9))(factory, &anything), E_NOTIMPL);
}

static void test_factory_queries(void* factory) {
    /* Each factory version just adds slots to the one before, so a single table serves the three
       ids and the base id, and the pointer stays the same. */
    check_query(factory, &IID_FACTORY1, factory, "factory version 1");
    check_query(factory, &IID_FACTORY2, factory, "factory version 2");
    check_query(factory, &IID_FACTORY3, factory, "factory version 3");
    check_query(factory, &IID_UNKNOWN, factory, "factory base");
    check_query(factory, &IID_HANDLER, NULL, "factory for the handler's interface");
    /* A class id names what CreateObject makes and is not an interface, so a query for it has to
       be refused. */
    check_query(factory, &CLASS_HANDLER, NULL, "factory for the class id");
    check_query(factory, &ID_ZERO, NULL, "factory for the empty id");
}

static void test_factory_creation(void* factory) {
    void* object = NULL;
    CHECK_INT(create_object(factory, &CLASS_HANDLER, &IID_UNKNOWN, &object), S_OK);
    CHECK(object != NULL);
    if (object) {
        /* The new object belongs to the caller alone: one reference, and the release that drops it
           reports 0. */
        CHECK_INT(count_of(object), 1);
        CHECK_INT(release(object), 0);
    }
    /* An interface id in place of a class id must be refused even when the module knows it. */
    const Id* refusedClasses[] = {&ID_ZERO, &IID_HANDLER, &IID_FACTORY1};
    for (size_t i = 0; i < sizeof refusedClasses / sizeof refusedClasses[0]; ++i) {
        /* Starts from a pointer other than null, so that the null the refusal has to write can be
           seen. */
        object = &object;
        CHECK_INT(create_object(factory, refusedClasses[i], &IID_UNKNOWN, &object), E_NOINTERFACE);
        CHECK(object == NULL);
    }
    /* The class exists here but does not offer these interfaces; readers and writers come from the
       handler's creation slots. */
    const Id* refusedInterfaces[] = {&ID_ZERO, &IID_FACTORY1, &IID_READER, &IID_WRITER};
    for (size_t i = 0; i < sizeof refusedInterfaces / sizeof refusedInterfaces[0]; ++i) {
        object = &object;
        CHECK_INT(create_object(factory, &CLASS_HANDLER, refusedInterfaces[i], &object), E_NOINTERFACE);
        CHECK(object == NULL);
    }
}

/* Two calls share the factory; once both references are gone a new one is built with its class again. */
static void test_factory_life_cycle(const Module* module) {
    void* first = module->getPluginFactory();
    void* second = module->getPluginFactory();
    CHECK(first != NULL);
    CHECK(first == second);
    if (!first) return;
    /* Each call to the entry point adds a reference to the shared factory. Another holder would
       spoil these counts, which is why main runs this test before it takes its own factory. */
    CHECK_INT(count_of(first), 2);
    CHECK_INT(release(second), 1);
    CHECK_INT(release(first), 0);

    void* rebuilt = module->getPluginFactory();
    CHECK(rebuilt != NULL);
    if (!rebuilt) return;
    /* The new factory must start with a count of 1 and again list its class, so nothing may depend
       on state that went with the first. */
    CHECK_INT(count_of(rebuilt), 1);
    CHECK_INT(get_class_count(rebuilt), 1);
    CHECK_INT(release(rebuilt), 0);
}

/* ---------------------------------------------------------------- section: handler */

typedef int32_t (*AttachFn)(void*, void*);
typedef void* (*CreateFn)(void*);
typedef void (*SetFlagFn)(void*, uint8_t);
typedef int32_t (*ReportFn)(void*, void*);

/* Slot numbers continue from the base: 0 to 2 are query and counts, 3 and 4 attach and detach, 5
   the format description. */
enum { kSlotCreateWriter = 6, kSlotCreateReader = 7, kSlotCreateSettings = 8 };

static int32_t attach(void* handler, void* context) { return ((AttachFn)slot(handler, 3))(handler, context); }
static int32_t detach(void* handler) { return ((CountFn)slot(handler, 4))(handler); }
static void* create(void* handler, int slotIndex) { return ((CreateFn)slot(handler, slotIndex))(handler); }
static int32_t report_pending_error(void* extras, void* receiver) {
    return ((ReportFn)slot(extras, 5))(extras, receiver);
}

/* Makes a handler through the factory, asked for IAudioFileHandler. */
static void* make_handler(void* factory) {
    /* Stays null when the creation fails and writes nothing; main then skips the handler sections. */
    void* handler = NULL;
    CHECK_INT(create_object(factory, &CLASS_HANDLER, &IID_HANDLER, &handler), S_OK);
    return handler;
}

static void test_handler_queries(void* handler) {
    void* extras = NULL;
    CHECK_INT(query(handler, &IID_EXTRAS, &extras), S_OK);
    /* The extras have a table of their own inside the same object, so the two pointers must
       differ. */
    CHECK(extras != NULL && extras != handler);
    if (!extras) return;
    /* Each id must give the same pointer whichever table is asked. For the base id that is what
       lets a host tell whether two pointers mean one object. */
    void* const askedOf[2] = {handler, extras};
    for (int i = 0; i < 2; ++i) {
        check_query(askedOf[i], &IID_UNKNOWN, handler, "handler base");
        check_query(askedOf[i], &IID_COMPONENT, handler, "handler component");
        check_query(askedOf[i], &IID_HANDLER, handler, "handler file handler");
        check_query(askedOf[i], &IID_EXTRAS, extras, "handler extras");
        check_query(askedOf[i], &IID_FACTORY1, NULL, "handler for the factory");
        check_query(askedOf[i], &IID_HOST_CONTEXT, NULL, "handler for the host context");
        check_query(askedOf[i], &ID_ZERO, NULL, "handler for the empty id");
    }
    /* One count: a reference taken through one table is dropped through the other. */
    CHECK_INT(count_of(handler), 2);
    CHECK_INT(add_ref(extras), 3);
    CHECK_INT(release(handler), 2);
    CHECK_INT(release(extras), 1);
}

static void test_handler_description(void* handler) {
    /* The 8 extra bytes keep their filler unless the module writes past the 76 bytes of the
       description. */
    uint8_t actual[kFormatDescriptionSize + 8];
    uint8_t expected[kFormatDescriptionSize];
    /* 'Mp3 ' is the number 0x4D703320, whose little-endian bytes are 20 33 70 4D. */
    static const uint8_t fourCharCode[4] = {0x20, 0x33, 0x70, 0x4D};
    memset(actual, 0xCC, sizeof actual);
    memset(expected, 0, sizeof expected);
    memcpy(expected, fourCharCode, 4);
    put_text8(expected, 4, "mp3");
    put_text8(expected, 12, "MPEG 1 Layer 3 File");
    CHECK_INT(((RecordFn)slot(handler, 5))(handler, actual), 0);
    CHECK_BYTES(actual, expected, kFormatDescriptionSize);
    CHECK(is_filled(actual + kFormatDescriptionSize, 8, 0xCC));
    CHECK_INT(((CountFn)slot(handler, 9))(handler), 30);
}

static void test_handler_context(void* handler, Host* host) {
    /* The receiver answers just the base id, so the query for a host context fails, and its count
       must be back at 1 afterwards. */
    CHECK_INT(attach(handler, &host->receiver), E_NOINTERFACE); /* no host context there */
    CHECK_INT(host->receiver.refs, 1);
    CHECK_INT(attach(handler, &host->context), S_OK);
    CHECK_INT(host->context.refs, 2); /* kept */
    CHECK_INT(detach(handler), S_OK);
    CHECK_INT(host->context.refs, 1);
    /* Detaching again without a context still succeeds and must not release the context a second
       time, which would bring the count to 0. */
    CHECK_INT(detach(handler), S_OK);
    CHECK_INT(host->context.refs, 1);
}

static void test_handler_extras(void* handler, Host* host) {
    void* extras = NULL;
    CHECK_INT(query(handler, &IID_EXTRAS, &extras), S_OK);
    if (!extras) return;
    CHECK_INT(attach(handler, &host->context), S_OK);
    ((SetFlagFn)slot(extras, 3))(extras, 1);
    CHECK_INT(((CountFn)slot(extras, 4))(extras), 1);
    /* Nothing was refused, so nothing is pending. */
    CHECK_INT(report_pending_error(extras, &host->receiver), S_FALSE);
    /* With nothing pending, a null receiver gets the same answer as a real one. */
    CHECK_INT(report_pending_error(extras, NULL), S_FALSE);
    /* The receiver was neither called nor kept, and no reference to a host text is left over. */
    CHECK_INT(host->receiver.calls, 0);
    CHECK_INT(host->receiver.refs, 1);
    CHECK_INT(g_hostText.refs, 0);
    CHECK_INT(detach(handler), S_OK);
    /* Drops the reference from the query above, so main's is the one that remains. */
    CHECK_INT(release(extras), 1);
}

/* Each creation slot gives a new object with one reference for the caller, or null. */
static void test_handler_creations(void* handler, Host* host) {
    static const int slots[] = {kSlotCreateWriter, kSlotCreateReader, kSlotCreateSettings};
    CHECK_INT(attach(handler, &host->context), S_OK);
    for (size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i) {
        /* A null result is accepted and not counted as a failure, so the checks below run just for
           objects that were made. */
        void* first = create(handler, slots[i]);
        void* second = create(handler, slots[i]);
        /* Both objects are alive at this point, so different addresses show that they are not
           shared. */
        if (first && second) CHECK(first != second);
        if (first) CHECK_INT(release(first), 0);
        if (second) CHECK_INT(release(second), 0);
    }
    CHECK_INT(detach(handler), S_OK);
    /* Runs after the detach, so a count above 1 would reveal a created object that did not give
       back its reference to the context. */
    CHECK_INT(host->context.refs, 1);
}

/* ---------------------------------------------------------------- main */

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s MODULE_FILE\n", argv[0]);
        /* Wrong usage exits with 2, to be told apart from the 1 of a failed load or failed checks. */
        return 2;
    }
    init_ids();
    Module module;
    if (!load_module(&module, argv[1])) return 1;

    test_entry_points(&module);
    /* Raises the module's counter from 0 to 1 for the sections below; the exit call at the end
       matches it. */
    CHECK(module.initDll());

    test_factory_life_cycle(&module);
    void* factory = module.getPluginFactory();
    CHECK(factory != NULL);
    if (factory) {
        test_factory_queries(factory);
        test_factory_records(factory);
        test_factory_creation(factory);

        Host host;
        /* Done once for the handler sections, so each of them has to bring the counts back to
           where it found them. */
        init_host(&host);
        void* handler = make_handler(factory);
        if (handler) {
            CHECK_INT(count_of(handler), 1);
            test_handler_queries(handler);
            test_handler_description(handler);
            test_handler_context(handler, &host);
            test_handler_extras(handler, &host);
            test_handler_creations(handler, &host);
            /* A result of 0 shows that the sections above released each reference they took on the
               handler. */
            CHECK_INT(release(handler), 0);
        }
        CHECK_INT(host.context.refs, 1);
        /* Main holds the last reference to the factory; anything above 0 means that a test or the
           module kept one. */
        CHECK_INT(release(factory), 0);
    }
    /* Has to come before dlclose, because the function pointers lead into the library. */
    CHECK(module.exitDll());
    dlclose(module.library);

    if (g_failures) {
        fprintf(stderr, "abi_test: %d of %d checks failed\n", g_failures, g_checks);
        return 1;
    }
    printf("abi_test: all %d checks passed\n", g_checks);
    return 0;
}
