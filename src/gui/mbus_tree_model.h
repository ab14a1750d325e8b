#pragma once
// The M-Bus network as a tree model: the root "M-Bus Network", one row per
// node, one child row per variable. The model owns the network; every change
// goes through it so that the view updates only the rows concerned, also for
// networks of thousands of values.

#include <QAbstractItemModel>
#include <unordered_map>
#include <vector>

#include "mbus/mbus_network.h"

namespace vireon::gui {

class MBusTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit MBusTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    const MBusNetwork& network() const { return network_; }
    void set_root_label(const QString& label);
    void reset(MBusNetwork network);

    QModelIndex root_index() const { return createIndex(0, 0, kRootId); }
    QModelIndex node_index(std::size_t node) const;
    QModelIndex variable_index(std::size_t node, std::size_t variable) const;
    // What an index stands for: node and variable positions (none for the root).
    struct Item {
        std::optional<std::size_t> node, variable;
    };
    Item item(const QModelIndex& index) const;

    void append_node(TNodo node);
    void replace_node(std::size_t i, TNodo node);  // keeps the node's variables as given
    void remove_node(std::size_t i);
    void remove_all_nodes();
    void append_variable(std::size_t node, TVariabile v);
    void replace_variable(std::size_t node, std::size_t i, TVariabile v);
    void remove_variable(std::size_t node, std::size_t i);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    // A node row carries id 0 (its parent is the root); a variable row
    // carries the stable key of its node, which survives deletions above it.
    static constexpr quintptr kRootId = ~quintptr(0);
    std::optional<std::size_t> node_of_key(quintptr key) const;
    void rebuild_key_index();

    MBusNetwork network_;
    std::vector<quintptr> keys_;  // per node
    std::unordered_map<quintptr, std::size_t> key_index_;
    quintptr next_key_ = 1;
    QString root_label_ = QStringLiteral("M-Bus Network");
};

}  // namespace vireon::gui
