// libFuzzer target: any bytes as a language file. Every text of the table
// stays valid UTF-8, whatever encoding the bytes claim.
#include <cstdlib>

#include "core/text_table.h"
#include "core/utf8.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = vireon::fuzz::as_text(data, size);
    if (!vireon::is_valid_utf8(vireon::decode_text_file(bytes))) std::abort();
    static vireon::TextTable table;
    table.Load_Default_Texts();
    table.load_lng_bytes(bytes);
    for (int i = 0; i < vireon::TextTable::Text_Count; ++i) {
        if (!vireon::is_valid_utf8(table.get(i))) std::abort();
    }
    return 0;
}
