#include "gui/mbus_tree_model.h"

#include "gui/ui_common.h"

namespace vireon::gui {

void MBusTreeModel::set_root_label(const QString& label) {
    root_label_ = label;
    const QModelIndex root = root_index();
    emit dataChanged(root, root);
}

void MBusTreeModel::reset(MBusNetwork network) {
    beginResetModel();
    network_ = std::move(network);
    keys_.clear();
    for (std::size_t i = 0; i < network_.size(); ++i) keys_.push_back(next_key_++);
    rebuild_key_index();
    endResetModel();
}

void MBusTreeModel::rebuild_key_index() {
    key_index_.clear();
    for (std::size_t i = 0; i < keys_.size(); ++i) key_index_[keys_[i]] = i;
}

std::optional<std::size_t> MBusTreeModel::node_of_key(quintptr key) const {
    auto it = key_index_.find(key);
    if (it == key_index_.end()) return std::nullopt;
    return it->second;
}

QModelIndex MBusTreeModel::node_index(std::size_t node) const {
    if (node >= network_.size()) return {};
    return createIndex(int(node), 0, quintptr(0));
}

QModelIndex MBusTreeModel::variable_index(std::size_t node, std::size_t variable) const {
    if (node >= network_.size() || variable >= network_[node].Var_List.size()) return {};
    return createIndex(int(variable), 0, keys_[node]);
}

MBusTreeModel::Item MBusTreeModel::item(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() == kRootId) return {};
    if (index.internalId() == 0) return {std::size_t(index.row()), std::nullopt};
    const auto node = node_of_key(index.internalId());
    if (!node) return {};
    return {node, std::size_t(index.row())};
}

QModelIndex MBusTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row == 0 ? root_index() : QModelIndex();
    const Item p = item(parent);
    if (parent.internalId() == kRootId) return node_index(std::size_t(row));
    if (p.node && !p.variable) return variable_index(*p.node, std::size_t(row));
    return {};
}

QModelIndex MBusTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kRootId) return {};
    if (child.internalId() == 0) return root_index();
    const auto node = node_of_key(child.internalId());
    return node ? node_index(*node) : QModelIndex();
}

int MBusTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return 1;
    if (parent.internalId() == kRootId) return int(network_.size());
    const Item p = item(parent);
    if (p.node && !p.variable) return int(network_[*p.node].Var_List.size());
    return 0;
}

QVariant MBusTreeModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    if (index.internalId() == kRootId) return root_label_;
    const Item it = item(index);
    if (!it.node) return {};
    const TNodo& n = network_[*it.node];
    if (!it.variable) return qs(node_label(n));
    return qs(variable_label(n.Var_List[*it.variable]));
}

void MBusTreeModel::append_node(TNodo node) {
    const int row = int(network_.size());
    beginInsertRows(root_index(), row, row);
    network_.push_back(std::move(node));
    keys_.push_back(next_key_);
    key_index_[next_key_++] = std::size_t(row);
    endInsertRows();
}

void MBusTreeModel::replace_node(std::size_t i, TNodo node) {
    network_.at(i) = std::move(node);
    const QModelIndex at = node_index(i);
    emit dataChanged(at, at);
    // The variables' labels do not depend on the node; their count may
    // change only through the variable operations.
}

void MBusTreeModel::remove_node(std::size_t i) {
    beginRemoveRows(root_index(), int(i), int(i));
    network_.erase(network_.begin() + std::ptrdiff_t(i));
    keys_.erase(keys_.begin() + std::ptrdiff_t(i));
    rebuild_key_index();
    endRemoveRows();
}

void MBusTreeModel::remove_all_nodes() {
    if (network_.empty()) return;
    beginRemoveRows(root_index(), 0, int(network_.size()) - 1);
    network_.clear();
    keys_.clear();
    key_index_.clear();
    endRemoveRows();
}

void MBusTreeModel::append_variable(std::size_t node, TVariabile v) {
    auto& list = network_.at(node).Var_List;
    const int row = int(list.size());
    beginInsertRows(node_index(node), row, row);
    list.push_back(std::move(v));
    endInsertRows();
}

void MBusTreeModel::replace_variable(std::size_t node, std::size_t i, TVariabile v) {
    network_.at(node).Var_List.at(i) = std::move(v);
    const QModelIndex at = variable_index(node, i);
    emit dataChanged(at, at);
}

void MBusTreeModel::remove_variable(std::size_t node, std::size_t i) {
    beginRemoveRows(node_index(node), int(i), int(i));
    auto& list = network_.at(node).Var_List;
    list.erase(list.begin() + std::ptrdiff_t(i));
    endRemoveRows();
}

}  // namespace vireon::gui
