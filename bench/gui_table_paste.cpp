// Pasting a 1,024-row block of all 18 KNX columns into the KNX grid from a
// spreadsheet's clipboard text, and undoing that paste.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>

#include "core/session.h"
#include "editors/knx_access.h"
#include "gui/knx_access.h"
#include "gui/ui_common.h"

namespace {

using namespace vireon;

QString knx_block() {
    QString block;
    const char* cells[] = {"Y", "1.1.1", "1/1/1", "Write", "Low", "Swap16", "",  "N", "N",
                           "N", "Y",     "N",     "",      "0",   "No",     "2", "0", "mnemonic"};
    for (int r = 0; r < 1024; ++r) {
        for (int c = 0; c < knx::Count - 1; ++c) {
            if (c > 0) block += '\t';
            block += QString::fromLatin1(cells[c]);
        }
        block += "\r\n";
    }
    return block;
}

struct Fixture {
    Fixture() {
        const auto dir = std::filesystem::temp_directory_path() / "vireon-bench-table-paste";
        std::filesystem::create_directories(dir / "Conf");
        session.info = &variant(13);
        session.conf.open(dir, "Conf");
        gui::set_message_handler([](const gui::ShownMessage&) { return true; });
        window = std::make_unique<gui::TFKNXAccess>(session);
        window->show();
        QApplication::processEvents();
    }
    ~Fixture() { gui::set_message_handler({}); }
    // Pastes the block over the whole grid from the first field.
    bool paste(const QString& block) {
        gui::TableView* grid = window->ACG_KNX_in_Write();
        grid->clearSelection();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        return grid->paste_text(block);
    }
    Session session;
    std::unique_ptr<gui::TFKNXAccess> window;
};

void BM_PasteKnx1024x18(benchmark::State& state) {
    Fixture f;
    const QString block = knx_block();
    for (auto _ : state) {
        if (!f.paste(block)) state.SkipWithError("paste refused");
        state.PauseTiming();
        f.window->ACG_KNX_in_Write()->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteKnx1024x18)->Unit(benchmark::kMillisecond);

void BM_UndoPasteKnx1024x18(benchmark::State& state) {
    Fixture f;
    const QString block = knx_block();
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.paste(block)) state.SkipWithError("paste refused");
        state.ResumeTiming();
        f.window->ACG_KNX_in_Write()->undo();
    }
}
BENCHMARK(BM_UndoPasteKnx1024x18)->Unit(benchmark::kMillisecond);

}  // namespace
