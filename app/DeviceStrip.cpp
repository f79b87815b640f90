// The device strip of the main window: pages, tabs and power items in step with the hardware.
#include "app/DeviceOption.h"
#include "app/MainWnd.h"
#include "device/keyboard/KeyboardDevice.h"
#include "device/mouse/MouseDevice.h"
#include "device/headset/HeadsetDevice.h"
#include "device/pad/MousePadDevice.h"
#include "platform/Trace.h"
#include "profile/TextConvert.h"
#include "ui/Builder.h"
#include "ui/Combo.h"
#include "ui/Containers.h"
#include "ui/Label.h"

namespace q9::app {

// Tab indices used by ShowTab, HideTabOfRemovedDevice and the select methods are positions in this
// list, in strip order, with non-tab items left out; the list is empty when the strip is missing.
std::vector<CDeviceOptionUI*> CMainWnd::tabs() const
{
    std::vector<CDeviceOptionUI*> out;
    if (auto* strip = qobject_cast<ui::Container*>(findControl(QStringLiteral("device_select_layout"))))
        for (ui::Control* c : strip->items())
            if (auto* t = qobject_cast<CDeviceOptionUI*>(c))
                out.push_back(t);
    return out;
}

// Each visible tab adds one, since a bool converts to 0 or 1.
int CMainWnd::visibleTabCount() const
{
    int n = 0;
    for (CDeviceOptionUI* t : tabs())
        n += t->tabVisible();
    return n;
}

// The first tab that is both visible and selected gives the current device; null when there is
// none.
CTarvenixUSBDevice* CMainWnd::currentDevice() const
{
    for (CDeviceOptionUI* t : tabs())
        if (t->tabVisible() && t->IsSelected())
            return t->device();
    return nullptr;
}

// Null both when no device is current and when the current one is not a mouse.
CTarvenixMouseDevice* CMainWnd::currentMouse() const { return dynamic_cast<CTarvenixMouseDevice*>(currentDevice()); }

CDeviceOptionUI* CMainWnd::tabOf(CTarvenixUSBDevice* device) const
{
    for (CDeviceOptionUI* t : tabs())
        if (t->device() == device)
            return t;
    return nullptr;
}

namespace {
// The kind of a device's page and tab: a device through its receiver is the same device.
int cableKind(int kind)
{
    // For example KindMouseReceiver gives KindMouse; other kinds pass through unchanged.
    return kind == KindMouseReceiver ? int(KindMouse) : kind == KindKeyboardReceiver ? int(KindKeyboard) : kind;
}
} // namespace

// Maps a live_ row to the row that stands for its device. An event row goes to the first command
// row with the same vid, pid and kind, and when that row is a paired receiver, to its partner. A
// paired receiver row goes to its partner only when the partner points back. Any other row is its
// own identity. Out-of-range rows, and event rows without a command row, give -1. For example,
// receiver row 3 paired with cable row 1, whose partner is 3, gives 1.
int CMainWnd::identityOf(int r) const
{
    if (r < 0 || r >= int(live_.size()))
        return -1;
    const HidInterfaceEntry& row = live_[size_t(r)];
    if (row.role == RoleEvent) {
        for (int i = 0; i < int(live_.size()); ++i) {
            const HidInterfaceEntry& c = live_[size_t(i)];
            if (c.vid == row.vid && c.pid == row.pid && c.kind == row.kind && c.role == RoleCommand)
                return isReceiverKind(c.kind) && c.paired ? c.partner : i;
        }
        return -1;
    }
    if (isReceiverKind(row.kind) && row.paired && live_[row.partner].partner == r)
        return row.partner;
    return r;
}

// Mice are searched first, then keyboards, pads and headsets. The first device whose identity row
// is the same interface with the same kind wins, and null means no page exists for that row yet.
CTarvenixUSBDevice* CMainWnd::deviceOfRow(int index) const
{
    const int identity = identityOf(index);
    if (identity < 0)
        return nullptr;
    const HidInterfaceEntry& want = interfaceTable()[size_t(identity)];
    for (auto* d : mice_)
        if (d->identityRow().sameInterface(want) && d->identityRow().kind == want.kind)
            return d;
    for (auto* list : {&keyboards_, &mousePads_, &headsets_})
        for (auto* d : *list)
            if (d->identityRow().sameInterface(want) && d->identityRow().kind == want.kind)
                return d;
    return nullptr;
}

// r indexes interfaceTable(). A paired receiver row is redirected to its partner, so a device seen
// through a receiver and by cable gets one page. Without a matching device type, nothing is built
// and false is returned.
bool CMainWnd::CreateDevicePage(int r, int sub)
{
    if (r < 0 || r >= kInterfaceRowCount)
        return false;
    HidInterfaceEntry row = interfaceTable()[size_t(r)];
    int identity = r;
    if (isReceiverKind(row.kind) && row.paired) {
        identity = row.partner;
        row = interfaceTable()[size_t(identity)];
    }
    const int page = cableKind(row.kind);
    const int t = findDeviceType(row.vid, row.pid, uint16_t(page), uint16_t(sub));
    if (t < 0)
        return false;
    const DeviceTypeEntry& type = deviceTypeTable()[size_t(t)];
    const DevicePageEntry& pageRow = devicePageTable()[size_t(t)];

    // One builder each for the power item, the strip tab and the page.
    ui::DialogBuilder b1, b2, b3;
    ui::Control* power = b1.create(QStringLiteral("XML\\CustomControlXML\\MpDevicePower.xml"), this, this, nullptr);
    ui::Control* tabControl = b2.create(QString::fromWCharArray(type.optionXml), this, this, nullptr);
    // The page itself is its root until it is needed: a device type that never comes costs nothing.
    ui::Control* pageControl = b3.createRoot(QString::fromWCharArray(pageRow.pageXml), this, this, nullptr);
    auto* powerItem = qobject_cast<CMpDevicePowerUI*>(power);
    auto* tab = qobject_cast<CDeviceOptionUI*>(tabControl);
    auto* device = qobject_cast<CTarvenixUSBDevice*>(pageControl);
    auto* powerSwitch = qobject_cast<ui::TabLayout*>(findControl(QString::fromWCharArray(type.powerContainer)));
    auto* pages = qobject_cast<ui::TabLayout*>(findControl(QStringLiteral("device_switch")));
    auto* strip = qobject_cast<ui::Container*>(findControl(QStringLiteral("device_select_layout")));
    if (!powerItem || !tab || !device || !powerSwitch || !pages || !strip) {
        // Nothing half built is added.
        delete power;
        delete tabControl;
        delete pageControl;
        return false;
    }
    // The power item goes into the container named by the device type, and its index there is what
    // the tab later selects.
    powerSwitch->add(powerItem);
    powerItem->SetKind(page, sub);
    powerItems_.push_back(powerItem);

    // Everything the page needs comes from the page table row and the type row, looked up by the
    // same index t.
    device->setPageXml(pageRow.pageXml);
    device->setMainWindow(this);
    device->setKeyCount(pageRow.keyCount);
    device->setLightCount(pageRow.lightCount);
    device->setTypeIndex(t);
    device->setWirelessCapable(pageRow.wirelessCapable != 0);
    device->setLogoLight(pageRow.logoLight);
    device->setProfileId(std::wstring());
    device->setTypeName(type.typeName);
    device->setPowerItem(powerItem);
    device->setIdentity(interfaceTable()[size_t(identity)]);
    device->setLightIndex(type.lightIndex);
    device->setLightFileBase(pageRow.lightFileBase);
    pages->add(device);
    // After the page is added: adding shows it (the first page is the current one), and a builder
    // given before would build it then.
    device->setPageBuilder([this, device, xml = QString::fromWCharArray(pageRow.pageXml)] {
        ui::DialogBuilder builder;
        builder.fill(xml, this, this, device);
    });
    // A page of none of these classes lands in no list, so deviceOfRow never finds it again.
    if (auto* mouse = dynamic_cast<CTarvenixMouseDevice*>(device))
        mice_.push_back(mouse);
    else if (dynamic_cast<CTarvenixKeyboardDevice*>(device))
        keyboards_.push_back(device);
    else if (dynamic_cast<CTarvenixHX4120Device*>(device)) // before the pad: the headset is one too
        headsets_.push_back(device);
    else if (dynamic_cast<CTarvenixMousePadDevice*>(device))
        mousePads_.push_back(device);

    // The tab starts hidden and unsynchronised, with its sync checkbox hidden; AttachInterface
    // shows it once a link opens.
    strip->add(tab);
    tab->SetMainWindow(this);
    tab->SetSynchronised(false);
    if (ui::Control* sync = ui::Window::findSubControlByName(tab, QStringLiteral("synchro_device_select")))
        sync->setVisible(false);
    tab->SetGroup(QString::fromWCharArray(type.tabGroup));
    tab->BindPage(QStringLiteral("device_switch"), pages->getItemIndex(device));
    tab->SetPower(QString::fromWCharArray(type.powerContainer), powerSwitch->getItemIndex(powerItem));
    // The kind comes from the requested row r, mapped through cableKind, so a receiver row and its
    // cable give the tab the same kind.
    tab->SetKind(cableKind(interfaceTable()[size_t(r)].kind), sub);
    tab->SetTabVisible(false);
    tab->SetName(QString::fromWCharArray(type.typeName));
    tab->SetDevice(device);
    device->setTab(tab);
    // Queued, so lightUseChanged runs from the event loop after the device's emitting call has
    // returned.
    connect(device, &CTarvenixUSBDevice::lightUseChanged, this, &CMainWnd::lightUseChanged, Qt::QueuedConnection);
    device->setWindowHidden(isHidden());
    // Both the device and the tab take the main window's current hidden and picture state, so a
    // page made later matches the existing ones.
    const bool shown = pictureShown();
    device->setPictureShown(shown);
    tab->setWindowHidden(!shown);
    return true;
}

// i indexes live_. A page is made from the command row of the same vid, pid and kind, and only
// when no device answers for row i yet. Rows that are not mouse, keyboard, pad or headset are
// traced but get no page.
void CMainWnd::AttachInterface(int i)
{
    if (i < 0 || i >= int(live_.size()))
        return;
    const HidInterfaceEntry row = live_[size_t(i)];
    const int commandRow = findInterfaceRow(row.vid, row.pid, row.kind, 0);
    const int identity = identityOf(i);
    // Checked before any page is made, so a device that already exists is never built twice.
    const bool exists = deviceOfRow(i) != nullptr;
    if (row.kind == KindMouse || row.kind == KindMouseReceiver) {
        trace("添加一个鼠标设备");
        if (!exists && commandRow >= 0)
            CreateDevicePage(commandRow, 0);
    } else if (row.kind == KindKeyboard || row.kind == KindKeyboardReceiver) {
        trace("添加一个键盘设备");
        if (!exists && commandRow >= 0)
            CreateDevicePage(commandRow, 0);
    } else {
        trace("添加一个鼠标垫设备");
        if ((row.kind == KindMousePad || row.kind == KindHeadset) && !exists && commandRow >= 0)
            CreateDevicePage(commandRow, 0);
    }
    reveal();
    CTarvenixUSBDevice* device = deviceOfRow(i);
    if (!device || identity < 0)
        return;
    device->ensurePage(); // its tab shows from now on
    const bool receiver = isReceiverKind(row.kind);
    // An event row only opens the event link; the command link and the tab are left to the command
    // row.
    if (row.role == RoleEvent) {
        device->openEventLink(receiver, live_[size_t(i)].path);
        return;
    }
    // The other link of the same device is connected already: the channel moves to the cable.
    if (row.paired) {
        const HidInterfaceEntry& partner = live_[row.partner];
        // The partner link counts only while it is claimed, has a path and points back to this
        // row. A receiver arriving after the cable changes nothing.
        if (partner.claimed && !partner.path.empty() && partner.partner == i) {
            if (!receiver)
                device->switchLink(false, live_[size_t(i)].path);
            return;
        }
    }
    // Always opened afresh: a channel still "open" may hold the handle of a link that went away.
    device->openCommandLink(row, live_[size_t(i)].path);
    device->setHostLightControl(lightControl_ && powerOn_); // the keyboard is told on its cable
    if (row.kind == KindKeyboard || row.kind == KindKeyboardReceiver)
        ensureAudioCapture(); // its audio lighting needs the capture companion
    CDeviceOptionUI* tab = tabOf(device);
    if (!tab)
        return;
    if (!receiver) {
        const auto all = tabs();
        // The visible count is taken before ShowTab runs, so the new tab is selected only when no
        // tab was visible before. Receiver links do not show their tab here.
        ShowTab(int(std::find(all.begin(), all.end(), tab) - all.begin()), true, visibleTabCount() == 0);
    }
    tab->setUiTimer(1001, 500);
}

// Event rows close only their event link. For a paired command row whose partner is still claimed
// with a path, the device stays open on the other link. Otherwise all three links close and the
// tab is hidden.
void CMainWnd::DetachInterface(int i)
{
    if (i < 0 || i >= int(live_.size()))
        return;
    const HidInterfaceEntry& row = live_[size_t(i)];
    if (row.kind == KindMouse || row.kind == KindMouseReceiver)
        trace("删除一个鼠标设备");
    else if (row.kind == KindKeyboard || row.kind == KindKeyboardReceiver)
        trace("删除一个键盘设备");
    else
        trace("删除一个鼠标垫设备");
    CTarvenixUSBDevice* device = deviceOfRow(i);
    const bool receiver = isReceiverKind(row.kind);
    if (row.role == RoleEvent) {
        if (device)
            device->closeEventLink(receiver);
        return;
    }
    trace("鼠标设备丢失");
    // A recording for this device ends with it, kept in its file; the keys go back to the desktop.
    if (device && device == recordingDevice_ && !(row.paired && live_[row.partner].claimed && !live_[row.partner].path.empty()))
        endRecording(false, "device left");
    if (row.paired && device) {
        const HidInterfaceEntry& partner = live_[row.partner];
        if (partner.claimed && !partner.path.empty()) {
            if (!receiver)
                device->switchLink(true, partner.path); // back to the receiver
            return;
        }
    }
    if (!device)
        return;
    device->closeCommandLink();
    device->closeEventLink(false);
    device->closeEventLink(true);
    if (CDeviceOptionUI* tab = tabOf(device)) {
        const auto all = tabs();
        HideTabOfRemovedDevice(int(std::find(all.begin(), all.end(), tab) - all.begin()));
    }
}

// Sets the tab's visibility and, when selecting, shows its page and power item; the power
// container is hidden for a tab with a negative power index. Then it recounts over all tabs. With
// no visible tab, both switches go back to item 0. With fewer than two visible, no device stays
// sync-driven. With fewer than two synchronised visible tabs, every tab is unsynchronised; for
// example, hiding one of two synchronised tabs clears the other too.
void CMainWnd::ShowTab(int index, bool visible, bool select)
{
    const auto all = tabs();
    if (index < 0 || index >= int(all.size()))
        return;
    CDeviceOptionUI* tab = all[size_t(index)];
    tab->SetTabVisible(visible);
    if (select) {
        if (auto* pages = qobject_cast<ui::TabLayout*>(findControl(tab->pageLayout())))
            pages->selectItem(tab->pageIndex());
        if (auto* power = qobject_cast<ui::TabLayout*>(findControl(tab->powerContainer()))) {
            if (tab->powerIndex() < 0) {
                power->setVisible(false);
            } else {
                power->setVisible(true);
                power->selectItem(tab->powerIndex());
            }
        }
        tab->SetSelected(true);
    }
    int visibleTabs = 0, synced = 0;
    for (CDeviceOptionUI* t : all) {
        visibleTabs += t->tabVisible();
        synced += t->tabVisible() && t->IsSynchronised();
    }
    showNoDeviceOverlay(visibleTabs == 0);
    updateSameModeAllowed(visibleTabs);
    if (visibleTabs == 0) {
        if (auto* p = qobject_cast<ui::TabLayout*>(findControl(QStringLiteral("device_power_switch"))))
            p->selectItem(0);
        if (auto* p = qobject_cast<ui::TabLayout*>(findControl(QStringLiteral("device_switch"))))
            p->selectItem(0);
    }
    if (visibleTabs < 2) {
        for (auto* d : mice_)
            d->setSyncDriven(false);
        for (auto* list : {&keyboards_, &mousePads_, &headsets_})
            for (auto* d : *list)
                d->setSyncDriven(false);
    }
    if (synced < 2)
        for (CDeviceOptionUI* t : all)
            t->SetSynchronised(false);
}

// When the hidden tab was the current one, child windows close and the lowest-index other visible
// tab becomes current. Captures end in every case.
void CMainWnd::HideTabOfRemovedDevice(int index)
{
    const auto all = tabs();
    if (index < 0 || index >= int(all.size()))
        return;
    CDeviceOptionUI* tab = all[size_t(index)];
    const bool wasCurrent = tab->tabVisible() && tab->IsSelected();
    int other = -1;
    if (wasCurrent) {
        closeChildWindows();
        if (!idle_)
            SetEditState(true, true); // a recording or key change in progress ends with its device
        for (int i = 0; i < int(all.size()); ++i)
            if (i != index && all[size_t(i)]->tabVisible()) {
                other = i;
                break;
            }
    }
    ShowTab(index, false, false);
    if (wasCurrent && other >= 0)
        ShowTab(other, true, true);
    endCapturesWithoutReason();
}

// Takes the first selected tab, visible or not, and shows its page and power item the way ShowTab
// does when it selects.
void CMainWnd::OnTabSelected()
{
    for (CDeviceOptionUI* t : tabs())
        if (t->IsSelected()) {
            if (auto* pages = qobject_cast<ui::TabLayout*>(findControl(t->pageLayout())))
                pages->selectItem(t->pageIndex());
            if (auto* power = qobject_cast<ui::TabLayout*>(findControl(t->powerContainer()))) {
                power->setVisible(t->powerIndex() >= 0);
                if (t->powerIndex() >= 0)
                    power->selectItem(t->powerIndex());
            }
            return;
        }
}

// Moves to the nearest visible tab before the current one. With no current tab, selected stays -1
// and the loop does not run; at the first tab nothing changes.
void CMainWnd::SelectPreviousTab()
{
    const auto all = tabs();
    int selected = -1;
    for (int i = 0; i < int(all.size()); ++i)
        if (all[size_t(i)]->tabVisible() && all[size_t(i)]->IsSelected())
            selected = i;
    for (int i = selected - 1; i >= 0; --i)
        if (all[size_t(i)]->tabVisible()) {
            ShowTab(i, true, true);
            return;
        }
}

// Moves to the nearest visible tab after the current one; with no current tab, or at the last one,
// nothing changes.
void CMainWnd::SelectNextTab()
{
    const auto all = tabs();
    int selected = -1;
    for (int i = 0; i < int(all.size()); ++i)
        if (all[size_t(i)]->tabVisible() && all[size_t(i)]->IsSelected())
            selected = i;
    if (selected < 0)
        return;
    for (int i = selected + 1; i < int(all.size()); ++i)
        if (all[size_t(i)]->tabVisible()) {
            ShowTab(i, true, true);
            return;
        }
}

} // namespace q9::app
