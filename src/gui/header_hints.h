#pragma once
// Hints on the header cells of a grid: shown when the pointer rests on a
// column's caption, fetched from the text table at that moment so they follow
// a language change.

#include <QObject>
#include <vector>

class QTableView;

namespace vireon {
class TextTable;
}

namespace vireon::gui {

class HeaderHints : public QObject {
    Q_OBJECT
  public:
    // `hints`: text-table index per grid column, -1 for none.
    HeaderHints(QTableView* view, const TextTable& texts, std::vector<int> hints);
    // The hint of a column as shown, empty for none.
    QString hint(int column) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTableView* view_;
    const TextTable& texts_;
    std::vector<int> hints_;
};

}  // namespace vireon::gui
