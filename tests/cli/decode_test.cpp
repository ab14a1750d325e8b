// vireon-cli decode, run as a program: its JSON, its errors and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "mbus/hex.h"
#include "temp_dir.h"

namespace {

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

CliRun run_cli(const std::vector<std::string>& args) {
    vireon::test::TempDir dir;
    std::string command = std::string("'") + VIREON_BIN_DIR + "/vireon-cli'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>'" + (dir / "err").string() + "'";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = vireon::test::read_text(dir / "err");
    return run;
}

std::string frame_hex(const std::string& records) {
    std::string hex;
    for (std::uint8_t b : vireon::test::long_frame(records)) {
        hex += "0123456789ABCDEF"[b >> 4];
        hex += "0123456789ABCDEF"[b & 15];
        hex += ' ';
    }
    return hex;
}

const std::string kHeaderJson =
    R"("header": {"primary": 1, "secondary": "12345678", "manufacturer": 11309, )"
    R"("manufacturer_code": "KAM", "version": 1, "medium": 7, "medium_name": "Water", )"
    R"("status": 0})";

TEST(CliDecode, PrintsTheFrameAsJson) {
    const CliRun run =
        run_cli({"decode", frame_hex("04 13 39 30 00 00 84 91 12 13 01 00 00 00 1F")});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(
        run.out,
        R"({"accepted": true, )" + kHeaderJson +
            R"(, "last": false, "records": [)"
            R"({"dif": "$04", "dife": "", "vif": "$13", "vife": "", "data": "39300000", )"
            R"("data_field": "32 Bit Integer", "function": 0, "storage": 0, "tariff": 0, )"
            R"("unit": 0, "type": 2, "vife_index": 0, "description": "Volume m3", )"
            R"("value": "12.345", "vif_ascii": "", "nbyte": 4, "is_bcd": false}, )"
            R"({"dif": "$84", "dife": "$91 $12 ", "vif": "$13", "vife": "", "data": "01000000", )"
            R"("data_field": "32 Bit Integer", "function": 0, "storage": 66, "tariff": 5, )"
            R"("unit": 0, "type": 2, "vife_index": 0, "description": "Volume m3", )"
            R"("value": "0.001", "vif_ascii": "", "nbyte": 4, "is_bcd": false}]})"
            "\n");
}

TEST(CliDecode, TextsAreJsonEscaped) {
    // Unit text '"'; value text, sent last character first: byte 0xB0 (degree
    // sign), byte 0x01, '\', '"'.
    const CliRun run = run_cli({"decode", frame_hex("0D 7C 01 22 04 22 5C 01 B0")});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find(R"("value": "°\u0001\\\"", "vif_ascii": "\"")"), std::string::npos)
        << run.out;
}

TEST(CliDecode, InputForms) {
    const std::string hex = frame_hex("04 13 39 30 00 00");
    std::string compact_lower;
    for (char c : hex)
        if (c != ' ') compact_lower += static_cast<char>(std::tolower(c));
    const CliRun spaced = run_cli({"decode", hex});
    const CliRun compact = run_cli({"decode", compact_lower});
    const CliRun split = run_cli({"decode", hex.substr(0, 12), hex.substr(12)});
    EXPECT_EQ(spaced.code, 0);
    EXPECT_EQ(compact.out, spaced.out);
    EXPECT_EQ(split.out, spaced.out);
}

TEST(CliDecode, FrameFailingAcceptanceIsStillDecoded) {
    std::string hex = frame_hex("04 13 39 30 00 00");
    hex.replace(hex.size() - 6, 2, "00");  // the checksum
    const CliRun run = run_cli({"decode", hex});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.starts_with(R"({"accepted": false, )" + kHeaderJson)) << run.out;
    EXPECT_NE(run.out.find(R"("value": "12.345")"), std::string::npos);
}

TEST(CliDecode, RecordThatEndsDecodingIsReportedAndDropped) {
    struct Case {
        const char* second_record;
        const char* reason;
    } cases[] = {
        {"04 13 39 30", "past the end"},
        {"84 80 80 80 80 80 80 80 80 80 80 13 39 30 00 00", "more than 10 DIFEs or VIFEs"},
    };
    for (const Case& c : cases) {
        const CliRun run =
            run_cli({"decode", frame_hex(std::string("04 13 39 30 00 00 ") + c.second_record)});
        EXPECT_EQ(run.code, 0);
        EXPECT_NE(run.out.find(R"("records": [{"dif": "$04")"), std::string::npos);
        EXPECT_EQ(run.out.find(R"(}, {)"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("byte 25"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

TEST(CliDecode, BadInput) {
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"decode", "68 ZZ"}, 1},
        {{"decode", "68 1"}, 1},  // odd number of digits
        {{"decode", "0x68"}, 1},
        {{"decode", ""}, 1},
        {{"decode", "68 0F 0F 68 08 01 72 78 56 34 12 2D 2C 01 07 55 00 00"}, 1},  // no header
        {{"decode"}, 2},
    };
    for (const Case& c : cases) {
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.back();
        EXPECT_EQ(run.out, "") << c.args.back();
        EXPECT_NE(run.err, "") << c.args.back();
    }
}

// vireon-cli wmbus --key: a mode 7 telegram is read only when its MAC
// verifies; a forged one is refused and says so.
TEST(CliWmbus, ForgedMacIsRefusedUnderTheKey) {
    const std::string key = "000102030405060708090A0B0C0D0E0F";
    const std::string head = "43 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 01000000 ";
    const std::string tail =
        " 7A 11 00 20 07 10 6540C9506F71E1AEFA090474A980CFF49F8BAF459ABC4AA2477EDFB09773829F";
    const std::string identity =
        R"({"manufacturer": 11309, "manufacturer_code": "KAM", "address": "12345678", )"
        R"("version": 1, "device_type": 7})";
    const std::string refused = R"({"c": 68, "lla": )" + identity + R"(, "ala": )" + identity +
                                R"(, "encrypted": true, "dropped": true, )"
                                R"("authentication_failed": true, "records": []})"
                                "\n";
    const struct {
        const char* name;
        std::string mac;
    } forged[] = {
        {"last MAC byte flipped", "2035EF1FC7734E46"},
        {"MAC zeroed", "0000000000000000"},
    };
    for (const auto& f : forged) {
        const CliRun run = run_cli({"wmbus", "--key", key, head + f.mac + tail});
        EXPECT_EQ(run.code, 0) << f.name;
        EXPECT_EQ(run.out, refused) << f.name;
    }
    const CliRun genuine = run_cli({"wmbus", "--key", key, head + "2035EF1FC7734E47" + tail});
    EXPECT_EQ(genuine.code, 0);
    EXPECT_NE(genuine.out.find(R"("encrypted": false, "dropped": false, )"
                               R"("authentication_failed": false)"),
              std::string::npos)
        << genuine.out;
    EXPECT_NE(genuine.out.find(R"("data": "27048502")"), std::string::npos);
    // Without the key nothing can be checked: encrypted, not refused.
    const CliRun no_key = run_cli({"wmbus", head + "2035EF1FC7734E46" + tail});
    EXPECT_NE(no_key.out.find(R"("encrypted": true, "dropped": false, )"
                              R"("authentication_failed": false)"),
              std::string::npos)
        << no_key.out;
}

}  // namespace
