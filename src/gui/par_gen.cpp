#include "gui/par_gen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "core/numbers.h"
#include "editors/pargen_check.h"
#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

// Geometry of the window; rows and controls inside a box are our own choice.
constexpr int kBoxLeft = 8;
constexpr int kFirstBoxTop = 70;
constexpr int kBoxGap = 6;
constexpr int kBoxWidth = 296;
constexpr int kCollapsedHeight = 26;
constexpr int kBoxBottomMargin = 15;
constexpr int kButtonGap = 13;
constexpr int kWindowBottomMargin = 54;
constexpr int kClientWidth = 312;

constexpr int kFirstRowTop = 20;
constexpr int kLabelLeft = 8;
constexpr int kLabelWidth = 150;
constexpr int kControlLeft = 160;
constexpr int kControlWidth = 126;
constexpr int kControlHeight = 21;
constexpr int kRowStep = 24;
constexpr int kOctetStep = 32;
constexpr int kOctetWidth = 26;

QString name_of(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TFParGen::TFParGen(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), variant_(session.code()), loaded_(session.code()) {
    FormCreate();
}

const ParKey* TFParGen::key_for(const std::string& name) const {
    if (const ParKey* k = find_key(variant_, name)) return k;
    return find_any_key(name);
}

void TFParGen::FormCreate() {
    setObjectName(QStringLiteral("TFParGen"));
    apply_window_style(this);
    L_SW_Code = make_sw_code_label(this, session_.info->sw_code);
    L_SW_Code->move(8, 4);
    L_Title = new QLabel(this);
    L_Title->setObjectName(QStringLiteral("L_Title"));
    L_Title->setGeometry(8, 44, 296, 16);
    QFont bold = L_Title->font();
    bold.setBold(true);
    L_Title->setFont(bold);

    const std::vector<const ParBox*> mine = variant_boxes(variant_);
    for (const ParBox& spec : par_boxes()) {
        create_box(spec, std::find(mine.begin(), mine.end(), &spec) != mine.end());
    }
    for (const ParBox* spec : mine) {
        for (Box& b : boxes_) {
            if (b.spec == spec) shown_order_.push_back(&b);
        }
    }

    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    for (QPushButton* b : {Btn_OK, Btn_Cancel}) {
        b->resize(90, 28);
        // Enter presses the focused button, otherwise OK.
        b->setAutoDefault(true);
    }
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFParGen::Btn_CancelClick);

    Move_GroupBoxs();
    Set_Lang();
}

void TFParGen::create_box(const ParBox& spec, bool in_variant) {
    Box& b = boxes_.emplace_back();
    b.spec = &spec;
    b.box = new QGroupBox(this);
    b.box->setObjectName(name_of(std::string(spec.name)));
    b.box->hide();
    int top = kFirstRowTop;
    for (const ParRow& row : spec.rows) {
        const int bottom = create_row(b, row, top);
        Row& r = b.rows.back();
        r.applies = in_variant && (!row.shown || row.shown(variant_));
        if (r.applies) {
            b.content_bottom = bottom;
            top = bottom + (kRowStep - kControlHeight);
        }
    }
    Collapse_Expand_Creation(b);
    show_rows(b);
}

// Creates the controls of one row with its top at `top`; returns its bottom.
int TFParGen::create_row(Box& box, const ParRow& spec, int top) {
    Row& r = box.rows.emplace_back();
    r.spec = &spec;
    QWidget* parent = box.box;
    auto add = [&](QWidget* w, const std::string& name) {
        if (!name.empty()) w->setObjectName(name_of(name));
        r.widgets.push_back(w);
        return w;
    };
    auto label = [&](int x, int y, int w) {
        auto* l = new QLabel(parent);
        l->setGeometry(x, y, w, 16);
        add(l, "");
        return l;
    };
    auto edit = [&](const std::string& name, const std::string& key, int x, int y, int w) {
        auto* e = new QLineEdit(parent);
        e->setGeometry(x, y, w, kControlHeight);
        add(e, name);
        if (!key.empty()) {
            controls_[key] = e;
            connect(e, &QLineEdit::textChanged, this, &TFParGen::On_Change);
        }
        return e;
    };
    auto check = [&](const std::string& name, const std::string& key, int w) {
        auto* c = new QCheckBox(parent);
        c->setGeometry(kLabelLeft, top, w, 19);
        add(c, name);
        controls_[key] = c;
        connect(c, &QCheckBox::clicked, this, &TFParGen::On_Click);
        r.check = c;
        return c;
    };
    auto octets = [&](std::size_t first, int y) {
        for (std::size_t i = 0; i < 4; ++i) {
            const int x = kControlLeft + int(i) * kOctetStep;
            QLineEdit* e = edit(spec.controls[first + i], spec.keys[first + i], x, y, kOctetWidth);
            e->installEventFilter(this);
            box.octets.push_back(e);
            octet_owner_[e] = &box;
            if (i < 3) label(x + kOctetWidth + 1, y + 3, 5)->setText(QStringLiteral("."));
        }
    };

    switch (spec.kind) {
        case ParRowKind::Choice: {
            r.label = label(kLabelLeft, top + 3, kLabelWidth);
            auto* c = new QComboBox(parent);
            c->setGeometry(kControlLeft, top, kControlWidth, kControlHeight);
            add(c, spec.controls[0]);
            if (const ParKey* k = key_for(spec.keys[0])) {
                for (const ChoiceEntry& e : k->choices) c->addItem(qs(e.render(session_.texts)));
            }
            c->setEnabled(!spec.disabled);
            controls_[spec.keys[0]] = c;
            connect(c, &QComboBox::currentIndexChanged, this, &TFParGen::On_Change);
            if (spec.keys[0] == "MBus_Options_Wire_Present") wire_ = c;
            if (spec.keys[0] == "MBus_Options_Wireless_Present") wireless_ = c;
            if (wire_ == c || wireless_ == c) {
                connect(c, &QComboBox::currentIndexChanged, this,
                        [this, c] { presence_changed(c); });
            }
            return top + kControlHeight;
        }
        case ParRowKind::Edit: {
            int y = top;
            if (spec.second_label >= 0) {
                r.label = label(kLabelLeft, top, kBoxWidth - 2 * kLabelLeft);
                r.second_label = label(kLabelLeft, top + 16, kLabelWidth);
                y = top + 14;
            } else {
                r.label = label(kLabelLeft, top + 3, kLabelWidth);
            }
            QLineEdit* e = edit(spec.controls[0], spec.keys[0], kControlLeft, y, kControlWidth);
            e->setReadOnly(spec.disabled);
            e->setEnabled(!spec.disabled);
            if (spec.max_length > 0) {
                e->setMaxLength(spec.max_length);
                max_lengths_[e] = spec.max_length;
            }
            if (spec.keys[0] == "PROFINET_NB_OUT") {
                nb_out_profinet_ = e;
                connect(e, &QLineEdit::textChanged, this, &TFParGen::follow_on_command);
            }
            return y + kControlHeight;
        }
        case ParRowKind::Octets:
            r.label = label(kLabelLeft, top + 3, kLabelWidth);
            octets(0, top);
            return top + kControlHeight;
        case ParRowKind::Gateway:
            check(spec.controls[0], spec.keys[0], kBoxWidth - 2 * kLabelLeft);
            octets(1, top + 22);
            return top + 22 + kControlHeight;
        case ParRowKind::Check:
            check(spec.controls[0], spec.keys[0], kBoxWidth - 2 * kLabelLeft);
            return top + kControlHeight;
        case ParRowKind::CheckEdit:
            check(spec.controls[0], spec.keys[0], 220);
            edit(spec.controls[1], spec.keys[1], 232, top, 54);
            return top + kControlHeight;
        case ParRowKind::OnCommand: {
            on_command_ = check(spec.controls[0], spec.keys[0], kLabelWidth);
            connect(on_command_, &QCheckBox::toggled, this, &TFParGen::follow_on_command);
            on_command_copy_ = edit(spec.controls[1], "", kControlLeft, top, kControlWidth);
            on_command_copy_->setReadOnly(true);
            return top + kControlHeight;
        }
    }
    return top + kControlHeight;
}

void TFParGen::Collapse_Expand_Creation(Box& b) {
    const std::string name(b.spec->name);
    b.collapse = new QToolButton(b.box);
    b.collapse->setObjectName(name_of("Btn_GB_Collapse_" + name));
    b.collapse->setText(QStringLiteral("-"));
    b.expand = new QToolButton(b.box);
    b.expand->setObjectName(name_of("Btn_GB_Expande_" + name));
    b.expand->setText(QStringLiteral("+"));
    for (QToolButton* t : {b.collapse, b.expand}) {
        t->setGeometry(kBoxWidth - 22, 0, 18, 16);
        t->setAutoRaise(true);
    }
    b.expanded = true;
    b.collapse->show();
    b.expand->hide();
    QGroupBox* box = b.box;
    connect(b.collapse, &QToolButton::clicked, this, [this, box] { Btn_GB_Collapse(box); });
    connect(b.expand, &QToolButton::clicked, this, [this, box] { Btn_GB_Expande(box); });
}

// A collapsed box keeps only its caption line.
void TFParGen::show_rows(Box& b) {
    for (Row& r : b.rows) {
        for (QWidget* w : r.widgets) w->setVisible(r.applies && b.expanded);
    }
}

TFParGen::Box* TFParGen::find_box(QGroupBox* box) {
    for (Box& b : boxes_) {
        if (b.box == box) return &b;
    }
    return nullptr;
}

QGroupBox* TFParGen::group_box(std::string_view name) const {
    for (const Box& b : boxes_) {
        if (b.spec->name == name) return b.box;
    }
    return nullptr;
}

bool TFParGen::is_expanded(QGroupBox* box) const {
    for (const Box& b : boxes_) {
        if (b.box == box) return b.expanded;
    }
    return false;
}

void TFParGen::Btn_GB_Collapse(QGroupBox* box) {
    Box* b = find_box(box);
    if (!b) return;
    b->expanded = false;
    b->collapse->hide();
    b->expand->show();
    show_rows(*b);
    Move_GroupBoxs();
}

void TFParGen::Btn_GB_Expande(QGroupBox* box) {
    Box* b = find_box(box);
    if (!b) return;
    b->expanded = true;
    b->expand->hide();
    b->collapse->show();
    show_rows(*b);
    Move_GroupBoxs();
}

// The M-Bus boxes follow their presence choice.
bool TFParGen::box_shown(const Box& b) const {
    if (b.spec->name == "GB_MBus") return wire_ && wire_->currentIndex() == 1;
    if (b.spec->name == "GB_wMBus") return wireless_ && wireless_->currentIndex() == 1;
    return true;
}

void TFParGen::Move_GroupBoxs() {
    int top = kFirstBoxTop;
    int last_bottom = top;
    for (Box* b : shown_order_) {
        const bool shown = box_shown(*b);
        b->box->setVisible(shown);
        if (!shown) continue;
        const int height = b->expanded ? b->content_bottom + kBoxBottomMargin : kCollapsedHeight;
        b->box->setGeometry(kBoxLeft, top, kBoxWidth + widen_, height);
        last_bottom = top + height;
        top = last_bottom + kBoxGap;
    }
    const int buttons_top = last_bottom + kButtonGap;
    const int width = kClientWidth + widen_;
    Btn_OK->move(width / 2 - Btn_OK->width() - 6, buttons_top);
    Btn_Cancel->move(width / 2 + 6, buttons_top);
    setFixedSize(width, last_bottom + kWindowBottomMargin);
    set_visual_tab_order(this);
}

void TFParGen::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[90]));
    L_Title->setText(qs(t[91]));
    Btn_OK->setText(qs(t[92]));
    Btn_Cancel->setText(qs(t[93]));
    for (Box& b : boxes_) {
        b.box->setTitle(qs(t[b.spec->caption(variant_)]));
        b.collapse->setToolTip(qs(t[121]));
        b.expand->setToolTip(qs(t[122]));
        for (Row& r : b.rows) {
            const ParKey* key = key_for(r.spec->keys[0]);
            const QString caption =
                key && key->label >= 0 ? qs(t[key->label]) : qs(r.spec->caption);
            if (r.check) r.check->setText(caption);
            if (r.label) r.label->setText(caption);
            if (r.second_label) r.second_label->setText(qs(t[r.spec->second_label]));
            if (r.spec->kind == ParRowKind::Choice && key) {
                auto* c = static_cast<QComboBox*>(controls_.at(key->name));
                for (int i = 0; i < c->count() && i < int(key->choices.size()); ++i) {
                    c->setItemText(i, qs(key->choices[std::size_t(i)].render(t)));
                }
            }
        }
    }
    fit_captions();
}

void TFParGen::fit_captions() {
    if (base_geometry_.empty()) {
        base_geometry_[L_Title] = L_Title->geometry();
        for (Box& b : boxes_) {
            base_geometry_[b.collapse] = b.collapse->geometry();
            base_geometry_[b.expand] = b.expand->geometry();
            for (Row& r : b.rows) {
                for (QWidget* w : r.widgets) base_geometry_[w] = w->geometry();
            }
        }
    }
    // Captions start at the left edge; controls lie right of the column.
    // Only the rows this product shows count.
    int widen = 0;
    for (const Box* b : shown_order_) {
        for (const Row& r : b->rows) {
            if (!r.applies) continue;
            for (QWidget* w : r.widgets) {
                const QRect g = base_geometry_.at(w);
                if (g.x() >= kControlLeft - 2) continue;
                int needed = 0;
                if (auto* l = qobject_cast<QLabel*>(w)) needed = l->sizeHint().width();
                if (auto* c = qobject_cast<QCheckBox*>(w)) needed = c->sizeHint().width();
                widen = std::max(widen, needed - g.width());
            }
        }
    }
    widen_ = widen;
    for (const auto& [w, g] : base_geometry_) {
        if (g.x() >= kControlLeft - 2) {
            w->setGeometry(g.translated(widen_, 0));
        } else {
            w->setGeometry(g.adjusted(0, 0, widen_, 0));
        }
    }
    Move_GroupBoxs();
}

void TFParGen::set_control(const ParKey& key, const std::string& value) {
    auto it = controls_.find(key.name);
    if (it == controls_.end()) return;
    if (auto* c = qobject_cast<QComboBox*>(it->second)) {
        // An index outside the list shows no selection and is saved unchanged.
        const int index = int_or(value, -1);
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    } else if (auto* e = qobject_cast<QLineEdit*>(it->second)) {
        const QString text = qs(value);
        // A longer stored text is shown whole; typing stays limited.
        if (auto limit = max_lengths_.find(e); limit != max_lengths_.end()) {
            e->setMaxLength(std::max(limit->second, int(text.size())));
        }
        e->setText(text);
    } else if (auto* c = qobject_cast<QCheckBox*>(it->second)) {
        c->setChecked(value == "1");
    }
}

void TFParGen::FormShow() {
    loading_ = true;
    ParLoad loaded = load_pargen(session_.conf.files.FileName_ParGen, variant_);
    loaded_ = std::move(loaded.values);
    for (const ParKey* k : loaded_.keys()) set_control(*k, loaded_.value(k->name));
    loading_ = false;
    Move_GroupBoxs();
    if (on_command_ && on_command_->isChecked()) follow_on_command();
    Is_Change = false;
    if (loaded.status == XmlLoad::Malformed) {
        show_message(this, MessageKind::Error,
                     qs(loaded.error) +
                         QStringLiteral("\nThe default values are shown; OK replaces the file."));
    }
}

ParSet TFParGen::values() const {
    ParSet v = loaded_;
    for (const ParKey* k : v.keys()) {
        auto it = controls_.find(k->name);
        if (it == controls_.end()) continue;
        if (auto* c = qobject_cast<QComboBox*>(it->second)) {
            if (c->currentIndex() >= 0) v.set(k->name, std::to_string(c->currentIndex()));
        } else if (auto* e = qobject_cast<QLineEdit*>(it->second)) {
            v.set(k->name, e->text().toStdString());
        } else if (auto* c = qobject_cast<QCheckBox*>(it->second)) {
            v.set_flag(k->name, c->isChecked());
        }
    }
    return v;
}

void TFParGen::On_Change() {
    Is_Change = true;
}
void TFParGen::On_Click() {
    Is_Change = true;
}

void TFParGen::presence_changed(QComboBox* changed) {
    if (loading_) return;
    if (wire_->currentIndex() == 0 && wireless_->currentIndex() == 0) {
        show_message(this, Message(736), session_.texts);
        changed->setCurrentIndex(1);  // runs this again with one port present
        return;
    }
    Move_GroupBoxs();
}

void TFParGen::follow_on_command() {
    if (on_command_ && on_command_->isChecked() && nb_out_profinet_) {
        on_command_copy_->setText(nb_out_profinet_->text());
    }
}

// "." moves on to the next octet edit of the box instead of being typed.
bool TFParGen::octet_key_press(QLineEdit* edit, const QString& text) {
    if (text != QStringLiteral(".")) return false;
    auto owner = octet_owner_.find(edit);
    if (owner == octet_owner_.end()) return false;
    const std::vector<QLineEdit*>& octets = owner->second->octets;
    auto it = std::find(octets.begin(), octets.end(), edit);
    if (it != octets.end() && it + 1 != octets.end()) {
        QLineEdit* next = *(it + 1);
        if (next->isEnabled() && next->isVisible()) next->setFocus(Qt::TabFocusReason);
    }
    return true;
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (auto* e = qobject_cast<QLineEdit*>(watched)) {
            if (octet_key_press(e, static_cast<QKeyEvent*>(event)->text())) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFParGen::showEvent(QShowEvent* event) {
    // Restoring a minimized window is no new showing: keep the user's values.
    if (!event->spontaneous()) {
        FormShow();
        if (QWidget* first = first_input(this)) first->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

bool TFParGen::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

// A window taller than the screen is moved so that its caption stays reachable.
void TFParGen::FormActivate() {
    const QScreen* s = screen();
    if (s && frameGeometry().top() < s->availableGeometry().top()) move(x(), 0);
}

bool TFParGen::Controllo_Dati() {
    if (auto m = vireon::Controllo_Dati(values())) {
        show_message(this, *m, session_.texts);
        return false;
    }
    return true;
}

void TFParGen::Btn_OKClick() {
    if (!Controllo_Dati()) return;
    const WriteResult written = save_pargen(values(), session_.conf.files.FileName_ParGen);
    if (!written) {
        show_message(this, MessageKind::Error, qs(written.error));
        return;
    }
    accept();
}

void TFParGen::Btn_CancelClick() {
    reject();
}

void TFParGen::reject() {
    if (Is_Change &&
        !show_message(this, Message(167, MessageKind::Confirmation), session_.texts, true)) {
        return;
    }
    QDialog::reject();
}

}  // namespace vireon::gui
