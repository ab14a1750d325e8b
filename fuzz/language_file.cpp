// libFuzzer target: any bytes as a language file. Every text of the table
// stays valid UTF-8, whatever encoding the bytes claim.
#include <cstdlib>

#include "core/text_table.h"
#include "core/utf8.h"
#include "fuzz_support.h"

// A language file of every text, in UTF-16, is about 128 KB.
constexpr std::size_t kMaxLanguageInput = 256 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxLanguageInput) return 0;
    const std::string_view bytes = vireon::fuzz::as_text(data, size);
    if (!vireon::is_valid_utf8(vireon::decode_text_file(bytes))) std::abort();
    // The built-in texts are read once; each input starts from a copy.
    static const vireon::TextTable defaults = [] {
        vireon::TextTable t;
        t.Load_Default_Texts();
        return t;
    }();
    vireon::TextTable table = defaults;
    table.load_lng_bytes(bytes);
    for (int i = 0; i < vireon::TextTable::Text_Count; ++i) {
        if (!vireon::is_valid_utf8(table.get(i))) std::abort();
    }
    return 0;
}
