/*
 * Ties the key-set model to the controls of the editor's tree. Most operations pull() the controls
 * into the model's view, call the model, then push() the view back. Controls are found by name and
 * cached as QPointers, so a control that is destroyed is looked up again. What is set before
 * Bind() is kept (macro names, the key entry, button state, the title) and shown again there.
 * describe() names an action from the same row tables for tooltips, without needing the tree.
 */
#include "editors/KeySetEditor.h"

#include "editors/KeyCodes.h"
#include "ui/Combo.h"
#include "ui/Containers.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/Resources.h"
#include "ui/Window.h"

namespace q9::editors {
namespace {

// Index i here pairs with index i of rowsOf(), and kEdits pairs with textsOf(); reordering one
// table without the other mixes up the values.
constexpr const char* kCombos[] = {"keyset_mousekey_combo", "keyset_mouseswing_combo", "keyset_mousewheel_combo",
                                   "keyset_mousedpi_combo", "keyset_media_combo", "keyset_system_combo",
                                   "keyset_macro_combo", "keyset_macro_over_combo", "keyset_gunkey_combo",
                                   "keyset_combokey_combo"};
constexpr const char* kEdits[] = {"keyset_mouseswing_num_edit", "keyset_mouseswing_delay_edit", "keyset_mouseswing_speed_edit",
                                  "keyset_mousewheel_num_edit", "keyset_mousewheel_delay_edit", "keyset_mousewheel_speed_edit",
                                  "keyset_mousefire_interval_edit", "keyset_mousefire_num_edit", "keyset_macro_cycle_edit"};

// The model's value behind each list and edit, in the order of the name tables above.
std::array<int*, 10> rowsOf(KeySetView& v)
{
    return {&v.mouseButtonRow, &v.swingDirectionRow, &v.wheelDirectionRow, &v.dpiRow, &v.mediaRow,
            &v.systemRow,      &v.macroRow,          &v.macroPlayRow,      &v.gunRow, &v.shortcutRow};
}
std::array<std::string*, 9> textsOf(KeySetView& v)
{
    return {&v.swingCount, &v.swingDelay, &v.swingSpeed, &v.wheelCount, &v.wheelDelay,
            &v.wheelSpeed, &v.fireInterval, &v.fireCount, &v.macroRepeat};
}

QString modifierName(int option)
{
    static const char* const ids[] = {"", "keyboard_key_LCtrl", "keyboard_key_LShift", "keyboard_key_LAlt", "keyboard_key_LWin"};
    // Option 0 and anything past 4 give an empty name. describe() passes bit+1, so bit 0 is left
    // Ctrl and bit 3 left Win.
    return option > 0 && option < 5 ? ui::Resources::instance().text(QString::fromLatin1(ids[option])) : QString();
}

} // namespace

CKeySetControlUI::CKeySetControlUI(ui::Control* root) : root_(root) {}

ui::Control* CKeySetControlUI::find(const char* name) const
{
    // operator[] inserts an empty slot on the first lookup. A slot left null (never found, or its
    // control destroyed) is searched again while a root exists.
    QPointer<ui::Control>& slot = found_[name];
    if (!slot && root_)
        slot = ui::Window::findSubControlByName(root_, QString::fromLatin1(name));
    return slot;
}

QString CKeySetControlUI::translated(const std::string& id) const
{
    // An empty id gives an empty string without a resource lookup.
    return id.empty() ? QString() : ui::Resources::instance().text(QString::fromStdString(id));
}

void CKeySetControlUI::Bind()
{
    KeySetView& v = model_.view();
    v.functionPages.clear();
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_function_combo")))
        for (int i = 0; i < c->count(); ++i) {
            bool ok = false;
            const int page = c->itemUserData(i).toInt(&ok);
            // Items whose user data is not an integer get page -1, so the list keeps one entry per
            // combo item.
            v.functionPages.push_back(ok ? page : -1);
        }
    // The model's own kind is set again now that functionPages is filled.
    model_.SetDeviceMode(model_.deviceMode());
    // The modifier options are one group per editor: a window's groups span its pages.
    for (int n = 0; n < 5; ++n)
        if (auto* o = qobject_cast<ui::Option*>(find(("key_ComBox_check_" + std::to_string(n)).c_str())))
            o->setGroup(QStringLiteral("keyset_modifier_%1").arg(quintptr(this), 0, 16));
    // The key edit shows the captured key's name; typing into it means nothing.
    if (auto* e = qobject_cast<ui::Edit*>(find("keyset_keyboard_text_edit"))) {
        e->setReadOnly(true);
        e->setTextIsId(true);
    }
    // What was told before the tree was there.
    SetSystemOrder(model_.systemOrder());
    // Names added before the tree existed had no combo to go into, so the list is filled again
    // from macroNames_.
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_macro_combo"))) {
        c->removeAll();
        for (const std::wstring& n : macroNames_)
            c->addItem(QString::fromStdWString(n));
        c->selectNone();
    }
    // Only an entry actually given earlier is applied again; otherwise the model's defaults stay.
    if (entrySet_)
        model_.SetKeyEntry(model_.entry()); // its rows, now that the pages are known
    if (buttonsEnabled_)
        SetButtonsEnabled(*buttonsEnabled_);
    if (keyTitle_)
        SetKeyTitle(*keyTitle_);
    push();
}

void CKeySetControlUI::SetDeviceMode(int kind)
{
    model_.SetDeviceMode(kind);
    push();
}

void CKeySetControlUI::SetSystemOrder(int flag)
{
    model_.SetSystemOrder(flag);
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_system_combo"))) {
        c->removeAll();
        for (const ListRow& r : systemRows(flag))
            c->addItem(QString::fromLatin1(r.nameId.data(), int(r.nameId.size())), QString(), true);
        c->selectNone();
    }
}

void CKeySetControlUI::SetLayoutVisible(bool visible)
{
    model_.view().layoutVisible = visible;
    if (ui::Control* c = find("keyset_layout"))
        c->setVisible(visible);
}

void CKeySetControlUI::SetMacroNames(const std::vector<std::wstring>& names)
{
    // Appends to the names already held; ResetMacroNames clears first.
    for (const std::wstring& n : names)
        AddMacroName(n);
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_macro_combo")))
        c->selectNone();
}

void CKeySetControlUI::AddMacroName(const std::wstring& name)
{
    macroNames_.push_back(name);
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_macro_combo")))
        c->addItem(QString::fromStdWString(name));
    model_.view().macroCount = int(macroNames_.size());
}

void CKeySetControlUI::ResetMacroNames(const std::vector<std::wstring>& names)
{
    // Pulled first so the selection the user made is the one kept.
    pull();
    const int selected = model_.view().macroRow;
    macroNames_.clear();
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_macro_combo")))
        c->removeAll();
    SetMacroNames(names);
    // A selection past the new list is dropped: row 3 with two names gives -1.
    model_.view().macroRow = selected < int(names.size()) ? selected : -1;
    push();
}

void CKeySetControlUI::RemoveMacroName(int i)
{
    if (i < 0 || i >= int(macroNames_.size()))
        return;
    // The model's macroRow is left as it was, but the combo is refilled with no selection.
    macroNames_.erase(macroNames_.begin() + i);
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_macro_combo"))) {
        c->removeAll();
        for (const std::wstring& n : macroNames_)
            c->addItem(QString::fromStdWString(n));
        c->selectNone();
    }
    model_.view().macroCount = int(macroNames_.size());
}

void CKeySetControlUI::RenameMacroName(int i, const std::wstring& name)
{
    // An empty name or an index outside the list changes nothing.
    if (i < 0 || i >= int(macroNames_.size()) || name.empty())
        return;
    macroNames_[size_t(i)] = name;
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_macro_combo"))) {
        // The selection is kept by index, which still points at the renamed item.
        const int selected = c->curSel();
        c->removeAll();
        for (const std::wstring& n : macroNames_)
            c->addItem(QString::fromStdWString(n));
        if (selected >= 0)
            c->selectItem(selected, false);
    }
}

void CKeySetControlUI::SetKeyEntry(const KeyEntry& entry)
{
    // Marks the entry so a later Bind() applies it again.
    entrySet_ = true;
    pull();
    model_.SetKeyEntry(entry);
    push();
}

void CKeySetControlUI::ShowDefault()
{
    pull();
    model_.ShowDefault();
    push();
}

void CKeySetControlUI::ShowCurrent()
{
    pull();
    model_.ShowCurrent();
    push();
}

void CKeySetControlUI::SetCurrentAction(const KeyAction& a) { model_.SetCurrentAction(a); }

KeyEntry CKeySetControlUI::BuildEntry()
{
    pull();
    KeyEntry e = model_.BuildEntry();
    // Pulling before the build makes the entry reflect what is on screen now.
    push(); // each number as it was kept, held to its range
    return e;
}

void CKeySetControlUI::SelectModifier(int n)
{
    model_.SelectModifier(n);
    push();
}

int CKeySetControlUI::SelectedModifier()
{
    pull();
    // Pulled so the result follows the option the user last clicked.
    return model_.SelectedModifier();
}

void CKeySetControlUI::SetKeyName(const std::string& textId)
{
    model_.SetKeyName(textId);
    push();
}

void CKeySetControlUI::SetButtonsEnabled(bool enabled)
{
    // Kept so Bind() can apply it to buttons that do not exist yet.
    buttonsEnabled_ = enabled;
    for (const char* name : {"key_butt_keysave", "key_butt_keycancel", "key_butt_prosave"})
        if (ui::Control* c = find(name))
            c->setEnabled(enabled);
}

void CKeySetControlUI::SwitchPage(int n)
{
    model_.view().page = n;
    if (auto* t = qobject_cast<ui::TabLayout*>(find("function_switch_tablayout")))
        t->selectItem(n);
}

void CKeySetControlUI::SetKeyTitle(const QString& text)
{
    keyTitle_ = text;
    if (ui::Control* c = find("keyset_key_title")) {
        // The title is shown as given, not looked up as a resource id.
        c->setTextIsId(false);
        c->setText(text);
    }
}

void CKeySetControlUI::FunctionChosen()
{
    pull();
    model_.FunctionChosen();
    push();
}

void CKeySetControlUI::PlayModeChosen()
{
    pull();
    model_.PlayModeChosen();
    push();
}

bool CKeySetControlUI::CaptureKey(uint32_t scan, bool extended)
{
    pull();
    const bool known = model_.CaptureKey(scan, extended);
    push();
    return known;
}

void CKeySetControlUI::pull()
{
    KeySetView& v = model_.view();
    // Both combo and edit values are read by their tables' index pairing.
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_function_combo")))
        v.functionRow = c->curSel();
    const auto rows = rowsOf(v);
    for (size_t i = 0; i < rows.size(); ++i)
        if (auto* c = qobject_cast<ui::Combo*>(find(kCombos[i])))
            *rows[i] = c->curSel();
    const auto texts = textsOf(v);
    for (size_t i = 0; i < texts.size(); ++i)
        if (ui::Control* e = find(kEdits[i]))
            *texts[i] = e->text().toStdString();
    for (int n = 0; n < 5; ++n)
        if (auto* o = qobject_cast<ui::Option*>(find(("key_ComBox_check_" + std::to_string(n)).c_str())))
            v.modifiers[size_t(n)] = o->isSelected();
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_macro_combo")))
        v.macroCount = c->count();
}

void CKeySetControlUI::push()
{
    const KeySetView& v = model_.view();
    if (ui::Control* c = find("keyset_layout"))
        c->setVisible(v.layoutVisible);
    if (auto* c = qobject_cast<ui::Combo*>(find("keyset_function_combo"))) {
        // Items beyond the model's visibility list keep their current visibility.
        for (int i = 0; i < c->count() && i < int(v.functionVisible.size()); ++i)
            c->setItemVisible(i, v.functionVisible[size_t(i)]);
        if (v.functionRow < 0)
            c->selectNone();
        else
            c->selectItem(v.functionRow, false);
    }
    if (v.page >= 0)
        if (auto* t = qobject_cast<ui::TabLayout*>(find("function_switch_tablayout")))
            t->selectItem(v.page);
    // A non-const view is taken because rowsOf() and textsOf() return pointers into it.
    KeySetView& w = model_.view();
    const auto rows = rowsOf(w);
    for (size_t i = 0; i < rows.size(); ++i)
        if (auto* c = qobject_cast<ui::Combo*>(find(kCombos[i]))) {
            if (*rows[i] < 0)
                c->selectNone();
            else
                c->selectItem(*rows[i], false);
        }
    const auto texts = textsOf(w);
    for (size_t i = 0; i < texts.size(); ++i)
        if (ui::Control* e = find(kEdits[i]); e && e->text().toStdString() != *texts[i])
            e->setText(QString::fromStdString(*texts[i]));
    if (ui::Control* c = find("keyset_macro_cycle_layout"))
        c->setVisible(v.macroRepeatVisible);
    for (int n = 0; n < 5; ++n)
        if (auto* o = qobject_cast<ui::Option*>(find(("key_ComBox_check_" + std::to_string(n)).c_str())))
            o->selected(v.modifiers[size_t(n)], false);
    if (ui::Control* e = find("keyset_keyboard_text_edit")) {
        // The key edit shows the model's key name id as a resource id, not as literal text.
        e->setTextIsId(true);
        e->setText(QString::fromStdString(v.keyNameId));
    }
}

QString CKeySetControlUI::describe(const KeyAction& a) const
{
    auto rowName = [&](auto rows) -> QString {
        for (const ListRow& r : rows)
            if (sameAction(r, a))
                return translated(std::string(r.nameId));
        return {};
    };
    // The function list's names, by page: the picture's tooltips are wanted before the editor's
    // tree is built.
    auto pageName = [&](int page) -> QString {
        static const char* const ids[] = {"keyset_func_default", "keyset_func_mouse_button", "keyset_func_swing",
                                          "keyset_func_wheel",   "keyset_func_dpi",          "keyset_func_fire",
                                          "keyset_func_keyboard", "keyset_func_media",       "keyset_func_system",
                                          "keyset_func_macro",   "keyset_func_gun",          "keyset_func_shortcut"};
        // A page outside the table gives no name, and describe() then returns the detail alone.
        return page >= 0 && page < int(std::size(ids)) ? translated(ids[page]) : QString();
    };
    QString detail;
    int page = -1;
    switch (a.type) {
    case 0x10: detail = rowName(mouseButtonRows()); break;
    case 0x13: detail = rowName(dpiRows()); break;
    case 0x30: detail = rowName(mediaRows()); break;
    case 0x40: detail = rowName(systemRows(model_.systemOrder())); break;
    // Swing shows the low 7 bits of param2 as its count.
    case 0x11: page = PageSwing; detail = QString::number(a.param2 & 0x7F); break;
    // A set high bit makes the value negative: 0x83 gives -(128-3) = -125, while 0x05 gives 5.
    case 0x12: page = PageWheel; detail = QString::number(a.param2 & 0x80 ? -(128 - (a.param2 & 0x7F)) : a.param2); break;
    case 0x14: page = PageFire; detail = QStringLiteral("%1 ms × %2").arg(a.param1).arg(a.param2); break;
    case 0x70:
    case 0x71:
        page = PageMacro;
        // A macro index outside the list leaves the detail empty, so only the page name is shown.
        if (a.param1 < macroNames_.size())
            detail = QString::fromStdWString(macroNames_[a.param1]);
        break;
    // The gun slot is shown counting from 1: param1 0 shows "1".
    case 0x72: page = PageGun; detail = QString::number(a.param1 + 1); break;
    case 0x20: {
        // Values above 8 are taken as shortcuts. Otherwise param1's low four bits are modifiers
        // and param2 is the key: bits 0 and 1 with a key give "Ctrl+Shift+key" names.
        if (a.param1 > 8) {
            detail = rowName(shortcutRows());
            break;
        }
        QStringList parts;
        for (int bit = 0; bit < 4; ++bit)
            if (a.param1 & (1 << bit))
                parts << modifierName(bit + 1);
        // Only plain key rows past the modifier rows are searched, and the first match wins; a
        // param2 of 0 adds no key.
        for (int r = kModifierRows; r < kKeyCodeRows && a.param2; ++r)
            if (const KeyCodeRow& k = keyCodeTable()[size_t(r)]; k.type == 0x20 && k.param1 == 0 && k.param2 == a.param2) {
                parts << translated(std::string(k.nameId));
                break;
            }
        detail = parts.join(QLatin1Char('+'));
        break;
    }
    default:
        // Other types need an exact match on all three values and return the row's name alone,
        // with no page prefix.
        for (const KeyCodeRow& k : keyCodeTable())
            if (k.type == a.type && k.param1 == a.param1 && k.param2 == a.param2)
                return translated(std::string(k.nameId));
        break;
    }
    const QString name = page >= 0 ? pageName(page) : QString();
    if (name.isEmpty())
        return detail;
    // With a page name and a detail the result reads "page: detail"; with no detail it is the page
    // name alone.
    return detail.isEmpty() ? name : name + QStringLiteral(": ") + detail;
}

} // namespace q9::editors
