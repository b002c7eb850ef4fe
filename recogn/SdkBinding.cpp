// The SDK binding table: the entry points in the order they are looked up,
// the member each one is stored in, which a missing one's log line names.
#include <type_traits>

#include "IdCardReader.h"
#include "el/el_api.h"
#include "reader_log.h"

namespace {

template <auto Member>
void Store(IdCardReader& reader, void* symbol) {
    using Fn = std::remove_reference_t<decltype(reader.*Member)>;
    reader.*Member = reinterpret_cast<Fn>(symbol);
}

struct SdkEntry {
    const char* name;
    void (*store)(IdCardReader&, void*);
    const char* missingMember;  // " m_pFunInitComm": what a missing one's line names
};

#define RECOGN_SDK_ENTRY(name, member, kind) {#name, &Store<&IdCardReader::member>, " " #member},
const SdkEntry kSdkEntries[] = {TERMB_ENTRY_POINTS(RECOGN_SDK_ENTRY)};
#undef RECOGN_SDK_ENTRY

}  // namespace

int IdCardReader::BindSdk() {
    for (const SdkEntry& entry : kSdkEntries) {
        void* symbol = m_hDll.Symbol(entry.name);
        if (!symbol) {
            ReaderLog(EL_ERROR, recogn_log::kEntryPointMissing, "", entry.missingMember);
            return -1;
        }
        entry.store(*this, symbol);
    }
    return 0;
}

void IdCardReader::UnloadSdk() {
    for (const SdkEntry& entry : kSdkEntries) entry.store(*this, nullptr);
    m_hDll.Unload();
}
