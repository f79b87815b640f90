#include "device/keyboard/KeyboardDevice.h"

#include "controls/KeyControls.h"
#include "device/keyboard/KeyboardLayout.h"
#include "editors/LightEditor.h"
#include "platform/Trace.h"
#include "profile/JsonAccess.h"
#include "profile/JsonFile.h"
#include "profile/LightConfig.h"
#include "ui/Label.h"
#include "ui/Slider.h"
#include "ui/Window.h"


#include <algorithm>

namespace q9 {

namespace {
// Effects of the keyboard's list that the preview shows with the shared steps.
constexpr uint8_t kHostColour = 30, kAudio = 29;
// The audio renderer runs every second tick of the system clock.
constexpr int kAudioFrameMs = 32;
// Effect rows that stepPreview renders with this class's own effect methods when the shared steps
// do not take them.
constexpr uint8_t kSpectrum = 4, kBreathing = 5, kStatic = 6, kBlink = 23, kBreathingFour = 26, kBlinkFour = 27, kOff = 28;
} // namespace

CTarvenixKeyboardDevice::CTarvenixKeyboardDevice(QWidget* parent) : CTarvenixUSBDevice(KindKeyboard, parent)
{
    // Every key stays unmapped until locateKeys fills this from the key block.
    for (int i = 0; i < kKeys; ++i)
        deviceKeyIndex_[i] = kNoKey;
    profile_.SetDeviceIndex(0);
}

CTarvenixKeyboardDevice::~CTarvenixKeyboardDevice() { stopThreads(); }

ui::Control* CTarvenixKeyboardDevice::getInterface(const QString& className)
{
    return className == QLatin1String("TarvenixKeyboardDevice") ? this : CTarvenixUSBDevice::getInterface(className);
}

void CTarvenixKeyboardDevice::buildPage()
{
    CTarvenixUSBDevice::bindPageControls();
    // Every key of the picture carries its own light.
    bindButtonsIn(find(QStringLiteral("device_key_light")));
    // The key buttons double as light buttons, each starting white with its light layer shown.
    lightButtons_ = keyButtons_;
    for (auto* b : lightButtons_)
        if (b) {
            b->setLightColor(255, 255, 255, 255);
            b->showLightLayer(true);
        }

    attachProfileBar(false);
    attachLightEditor(KindKeyboard); // through the receiver as well
    // Needs the light editor attached first; offerEffects returns without one.
    offerEffects();
    attachKeyEditors(0);
}

bool CTarvenixKeyboardDevice::needsDeviceFrames() const
{
    // No frames without host light control, with the link closed, or through the receiver.
    if (!hostLightControl_ || !command_->isOpen() || command_->receiverMode())
        return false;
    return syncDriven_ || hostDrivenRow(lightState().selectItem);
}

void CTarvenixKeyboardDevice::loadAuxiliaryData()
{
    readLightNames();
    uint64_t hostRows = 0;
    // Bit n is set where row n's effect code is 0x1D or 0x1E; rows past 63 cannot be marked.
    for (size_t row = 0; row < effectCodes_.size() && row < 64; ++row)
        if (effectCodes_[row] == 0x1D || effectCodes_[row] == 0x1E)
            hostRows |= uint64_t(1) << row;
    hostDrivenRows_ = hostRows;
}

void CTarvenixKeyboardDevice::takeProfileSection(const std::wstring& path)
{
    profile_.LoadDeviceSection(path);
    keyList_ = profile_.GetKeyList();
    system_ = profile_.GetKeyboardSystem();
    // The document is what is sent: values the keyboard cannot take are held first.
    LightInfoRecord light = profile_.GetLightInfo();
    const LightInfoRecord before = light;
    // Brightness, speed and custom group are capped at 4 (a light of 7 becomes 4); the document is
    // rewritten only when a cap changed something.
    light.light = std::min<uint8_t>(light.light, 4);
    light.speed = std::min<uint8_t>(light.speed, 4);
    light.customGroup = std::min<uint8_t>(light.customGroup, 4);
    if (!(light == before))
        profile_.SetLightInfo(light);
    applyProfileLight();
}


int CTarvenixKeyboardDevice::applyProfileLight()
{
    // The base state takes what the keyboard can show; the profile keeps the choice. Audio
    // settings change under effectsMutex_ because the preview reads them.
    CTarvenixUSBDevice::setLightState(onDevice(profile_.GetLightInfo()));
    preview_->applyZoneList(profile_.GetLightList());
    {
        std::lock_guard lock(effectsMutex_);
        effects_.setAudioLight(profile_.GetAudioLightInfo());
    }
    profile_.LoadLightConfig(profile_.GetLightConfigPath());
    setCustomEffects(profile_.GetCustomEffects());
    return 1;
}

void CTarvenixKeyboardDevice::setLightState(const LightInfoRecord& state)
{
    CTarvenixUSBDevice::setLightState(onDevice(state));
    profile_.SetLightInfo(state);
}

LightInfoRecord CTarvenixKeyboardDevice::onDevice(const LightInfoRecord& chosen) const
{
    LightInfoRecord r = chosen;
    // Only a host-driven row without streaming is replaced; every other choice passes unchanged.
    if (!canStream() && hostDrivenRow(chosen.selectItem))
        r.selectItem = kStatic;
    return r;
}



bool CTarvenixKeyboardDevice::readInfoAndKeyBlock()
{
    if (command_->beginConfig() != ResultOk)
        return false;
    std::array<uint8_t, 34> info{};
    std::array<uint8_t, 512> keys{};
    std::array<uint8_t, 512> leds{};
    const bool infoOk = command_->readDeviceInfo(info.data()) == ResultOk;
    // Block size is three bytes per LED, the LED count taken from info byte 5; the blocks are read
    // only after the info read succeeds.
    const bool blocksOk = infoOk && command_->setBlockSize(size_t(3) * info[5]) && command_->readKeyBlock(keys.data()) == ResultOk
                          && command_->readThirdBlock(leds.data()) == ResultOk;
    // Closes the configuration session whatever the reads returned.
    command_->endConfig();
    // Kept even when the blocks fail, so later uses of info_[5] see the latest info.
    if (infoOk)
        info_ = info;
    if (!blocksOk) {
        trace("读取设备按键信息失败");
        return false;
    }
    keyBlock_ = keys;
    keyBlockRead_ = true;
    // Fills deviceKeyIndex_; each mapped key j then takes device key k and the LED byte at
    // position k of the third block.
    locateKeys(keyboard::factoryCodes().data(), keys.data(), info_[5]);
    KeyboardKeyMaps maps{std::vector<uint8_t>(kKeys, kNoKey), std::vector<uint8_t>(kKeys, kNoKey)};
    for (int j = 0; j < kKeys; ++j)
        if (const int k = deviceKeyIndex_[j]; k != kNoKey) {
            maps.deviceKey[size_t(j)] = uint8_t(k);
            maps.led[size_t(j)] = leds[size_t(k)];
        }
    {
        std::lock_guard lock(effectsMutex_);
        maps_ = std::move(maps);
        // LED count capped at kKeys; swapped with the maps under the lock because the frame sender
        // and device events read them.
        frameLeds_ = std::min<size_t>(info_[5], kKeys);
    }
    retryDeviceFrame(); // a frame that waited for the LED map goes out
    return true;
}

void CTarvenixKeyboardDevice::syncFromDevice()
{
    const bool up = linkUp();
    if (up)
        readInfoAndKeyBlock();
    loadProfile();
    // Pending settings go out only after the keyboard's blocks are read and the profile is loaded.
    if (up)
        writePending();
    readSettings();
    // Not read (the receiver's link is down): the keyboard may still hold the host's effect it
    // cannot show here; the stand-in goes out once the link is up.
    const LightInfoRecord chosen = profile_.GetLightInfo();
    if (!up && onDevice(chosen).selectItem != chosen.selectItem)
        settingsPending_ = true;
    if (up)
        tellHostLightControl();
    offerEffects();
    refreshPage();
    startPreview();
    update();
}

void CTarvenixKeyboardDevice::lightControlChosen()
{
    // The host's effects need host light control: without it they are not offered, and a keyboard
    // showing one is given its stand-in (and the effect again when it is switched back on).
    offerEffects();
    // Only a host-driven choice changes what the keyboard shows when host light control switches,
    // so only then are state and settings rewritten.
    if (!hostDrivenRow(chosenLight().selectItem))
        return;
    applyProfileLight();
    refreshPage();
    writeSettings(0, 0, 1, 0, 0);
}

void CTarvenixKeyboardDevice::offerEffects()
{
    if (!lightEditor_)
        return;
    // Works on a copy so effectVisible_ keeps every row's visibility for when streaming returns.
    std::vector<uint8_t> visible = effectVisible_;
    if (!canStream())
        for (size_t row = 0; row < visible.size(); ++row)
            if (hostDrivenRow(uint8_t(row)))
                visible[row] = 0;
    lightEditor_->SetEffectsOffered(visible);
}

void CTarvenixKeyboardDevice::linkOpened()
{
    CTarvenixUSBDevice::linkOpened();
    offerEffects();
}

void CTarvenixKeyboardDevice::readSettings()
{
    // Cleared even when the link is down and nothing is read.
    syncDriven_ = false;
    if (!linkUp())
        return;
    uint8_t slot = 0;
    std::array<uint8_t, kKeyboardRecordSize> record{};
    // The slot byte comes from address 0, then the record at slot times stride; a failed read
    // leaves profile and state as they were.
    if (command_->readSettings(0, &slot, 1) != ResultOk
        || command_->readSettings(uint16_t(slot * kKeyboardRecordStride), record.data(), record.size()) != ResultOk)
        return;
    currentSlot_ = slot;
    const LightInfoRecord chosen = profile_.GetLightInfo();
    LightInfoRecord s = chosen;
    takeKeyboardRecord(record.data(), effectCodes_, s, system_);
    // A static effect where a host-driven one is chosen is the stand-in when the keyboard cannot
    // show the host's frames, or when this program wrote one: the choice stays, and the keyboard
    // gets what it can show now. Otherwise the keyboard's own static is taken.
    const uint8_t held = s.selectItem;
    if (hostDrivenRow(chosen.selectItem) && held == kStatic && (standInWritten_ || !canStream()))
        s.selectItem = chosen.selectItem;
    profile_.SetKeyboardSystem(system_);
    setLightState(s);
    // The keyboard holds something other than what it should show now, such as static while
    // streaming is possible again, so settings are rewritten.
    if (onDevice(s).selectItem != held) {
        if (command_->receiverMode())
            trace("接收器下不能由主机驱动灯光，改为常亮");
        writeSettings(0, 0, 1, 0, 0);
    }
    // Group pages are read only for the custom-colour effect, and shown only when every page was
    // read.
    if (s.selectItem == kCustomColours && readColourGroups())
        showColorGroup();
    saveProfile();
    refreshPage();
}

CTarvenixUSBDevice::SettingsRecord CTarvenixKeyboardDevice::settingsRecord(int slot, uint8_t firstByte)
{
    const LightInfoRecord chosen = profile_.GetLightInfo();
    const LightInfoRecord shown = onDevice(chosen);
    standInInRecord_ = shown.selectItem != chosen.selectItem;
    const auto record = buildKeyboardRecord(shown, profile_.GetKeyboardSystem(), effectCodes_, firstByte);
    // Same address rule as readSettings: slot times stride.
    return {uint16_t(slot * kKeyboardRecordStride), {record.begin(), record.end()}};
}

void CTarvenixKeyboardDevice::pollPower()
{
    // Skipped while closed, while the window is hidden, or when the link query fails.
    if (!command_->isOpen() || windowHidden_ || !command_->linkQuery())
        return;
    uint8_t record[6] = {};
    if (command_->readStatus(0, record, sizeof record) != ResultOk)
        return;
    // Byte 3 is replaced by the receiver-mode flag before the report is shown.
    record[3] = command_->receiverMode() ? 1 : 0;
    if (power_)
        power_->showPowerReport(record, sizeof record);
}

int CTarvenixKeyboardDevice::isReceiverLinkUp()
{
    // 1 only when open, in receiver mode and the link answers up.
    return command_->isOpen() && command_->receiverMode() && command_->linkQuery() ? 1 : 0;
}

void CTarvenixKeyboardDevice::refreshPage()
{
    refreshKeys();
    if (lightEditor_) {
        lightEditor_->SetLightInfo(onDevice(profile_.GetLightInfo())); // the effect the keyboard shows
        lightEditor_->SetCustomGroup(profile_.GetLightInfo().customGroup);
        lightEditor_->SetAudioLightInfo(profile_.GetAudioLightInfo());
    }
    const std::pair<const char*, uint16_t> flags[] = {
        {"winlockflag_option", system_.winFlag}, {"wflag_option", system_.wFlag}, {"6flag_option", system_.key6Flag}};
    for (const auto& [name, value] : flags)
        if (auto* o = qobject_cast<ui::Option*>(find(QString::fromLatin1(name))))
            o->selected(value != 0, false);
    // A rate no option stands for shows the first.
    const int rate = system_.pollingRate > 3 ? 0 : system_.pollingRate;
    for (int i = 0; i < 4; ++i)
        if (auto* o = qobject_cast<ui::Option*>(find(QStringLiteral("polling_rate_option_%1").arg(i))))
            o->selected(i == rate, false);
    for (int i = 0; i < 4; ++i)
        if (auto* o = qobject_cast<ui::Option*>(find(QStringLiteral("repeat_delay_check_%1").arg(i))))
            o->selected(i == system_.repeatDelay, false);
    if (auto* s = qobject_cast<ui::Slider*>(find(QStringLiteral("repeat_rate_slider"))))
        s->setValue(system_.repeat);
}

void CTarvenixKeyboardDevice::storeSystemAndWrite(bool write)
{
    profile_.SetKeyboardSystem(system_);
    saveProfile();
    if (write)
        writeSettings(0, 0, 1, 0, 0);
}

void CTarvenixKeyboardDevice::onRepeatRate(int value)
{
    // A negative rate is stored as 0.
    system_.repeat = uint16_t(std::max(0, value));
    storeSystemAndWrite(false); // the desktop's typing rate, not the keyboard's
}

void CTarvenixKeyboardDevice::onRepeatDelay(int n)
{
    // Clamped to the four delay options.
    system_.repeatDelay = uint16_t(std::clamp(n, 0, 3));
    storeSystemAndWrite(false);
}

void CTarvenixKeyboardDevice::onWinLock(bool on)
{
    system_.winFlag = on ? 1 : 0;
    // Win lock, the two flags and the report rate are written to the keyboard at once; repeat rate
    // and delay are not.
    storeSystemAndWrite(true);
}

void CTarvenixKeyboardDevice::onWFlag(bool on)
{
    system_.wFlag = on ? 1 : 0;
    storeSystemAndWrite(true);
}

void CTarvenixKeyboardDevice::onSixKey(bool on)
{
    system_.key6Flag = on ? 1 : 0;
    storeSystemAndWrite(true);
}

void CTarvenixKeyboardDevice::onReportRate(int n)
{
    system_.pollingRate = uint16_t(std::clamp(n, 0, 3));
    storeSystemAndWrite(true);
}

void CTarvenixKeyboardDevice::showFunctionTab(int type)
{
    CTarvenixUSBDevice::showFunctionTab(type);
    if (auto* hint = find(QStringLiteral("device_tishi_info")))
        hint->setVisible(false);
}

uint16_t CTarvenixKeyboardDevice::eventCode(HidTransport&, const uint8_t* report, size_t length)
{
    // Bytes 1 and 2, low first: bytes 0x05, 0x21 give 0x2105; reports shorter than three bytes
    // give 0.
    return length >= 3 ? uint16_t(report[1] | report[2] << 8) : 0;
}

void CTarvenixKeyboardDevice::onDeviceEvent(uint16_t code, bool)
{
    // These codes, or 0 while effect 20 shows, restart tab timer 1002 at 50 ms on the UI thread.
    if (code == 0x0401 || code == 0x0402 || (code == 0 && lightState().selectItem == 20)) {
        onUiThread([this] {
            if (tab_)
                tab_->startTabTimer(1002, 50);
        });
    } else if (code == 0x0404) {
        // 0x0404 suspends the link; 0x0405 resumes it, sends the frame that waited and writes
        // pending settings.
        command_->setSuspended(true);
    } else if (code == 0x0405) {
        command_->setSuspended(false);
        retryDeviceFrame();
        onUiThread([this] { writePending(); });
    } else if ((code & 0xF000) == 0x2000) {
        // A key of the board pressed (0x21kk) or let go (0x22kk): the reactive effects answer it.
        const int state = (code >> 8) & 0x0F;
        const uint8_t deviceKey = uint8_t(code);
        const LightInfoRecord s = lightState();
        std::lock_guard lock(effectsMutex_);
        const auto at = std::find(maps_.deviceKey.begin(), maps_.deviceKey.end(), deviceKey);
        if (at == maps_.deviceKey.end() || (state != 1 && state != 2))
            return;
        effects_.keyPressed(s.selectItem, s.multiColor != 0, int(at - maps_.deviceKey.begin()), state);
        wakePreview();
    } else if ((code & 0xFF00) == 0x1000 || (code & 0xFF00) == 0x1100) {
        if (!command_->isOpen())
            return;
        // 0x1123 gives slot 3 and group 2, the group taken because the high byte is 0x11.
        const int slot = code & 0x0F;
        const int group = (code >> 4) & 0x0F;
        const bool withGroup = (code & 0xFF00) == 0x1100;
        onUiThread([this, slot, group, withGroup] {
            currentSlot_ = slot;
            if (withGroup)
                selectedGroup_ = uint8_t(group);
            refreshPage();
        });
    }
}

// The keyboard counts the system's ticks: speeds 0-4 step every 5, 4, 3, 2, 1 of them; the radial
// and ripple-edge effects every 4 at any speed.
int CTarvenixKeyboardDevice::stepPeriod(const LightInfoRecord& s)
{
    constexpr int kSystemTickMs = 16;
    // Effects 16 and 18 step every 64 ms at any speed.
    if (s.selectItem == 16 || s.selectItem == 18)
        return 4 * kSystemTickMs;
    // Speed 0 gives 80 ms, speed 4 gives 16 ms; speeds above 4 count as 4.
    return (5 - std::min<int>(s.speed, 4)) * kSystemTickMs;
}

int CTarvenixKeyboardDevice::stepPreview(int64_t now)
{
    const LightInfoRecord s = lightState();
    {
        std::lock_guard lock(effectsMutex_);
        // A new effect resets the shared effect state once, not on every frame.
        if (s.selectItem != effectShown_) {
            effectShown_ = s.selectItem;
            effects_.reset(s.selectItem);
        }
        // True when the shared steps rendered this effect; the result then only picks the wait.
        if (effects_.step(s, *preview_)) {
            const uint8_t e = s.selectItem;
            if (e == 6 || e == 17)
                return kWaitForever; // unchanging until the light state changes
            if ((e == 7 || e == 8 || e == 9 || e == 25) && effects_.idle())
                return kWaitForever; // dark until the next key press wakes it
            return stepPeriod(s);
        }
    }
    // Speeds 0-4 step every 5, 4, 3, 2, 1 counted ticks.
    const int period = stepPeriod(s);
    switch (s.selectItem) {
    case kSpectrum: effectSpectrum(); return period;
    case kBreathing: effectBreathing(); return period;
    case kBreathingFour: effectBreathingFour(); return period;
    case kBlink: effectBlink(); return period;
    case kBlinkFour: effectBlinkFour(); return period;
    case kOff: effectOff(); return kWaitForever;
    // Custom effects: kWaitForever once there is nothing left to pass, else five ticks.
    case 0:
    case 19: {
        std::lock_guard lock(lightListMutex_);
        if (!preview_->passCustom(customEffects_, s.speed, now))
            return kWaitForever;
        return light::kTickMs * 5;
    }
    case kCustomColours: {
        std::lock_guard lock(lightListMutex_);
        const uint8_t level = light::levelOf(s.light);
        for (int j = 0; j < kKeys; ++j) {
            // Keys past the group list take a default KeyColor.
            const KeyColor c = j < int(groupColours_.size()) ? groupColours_[size_t(j)] : KeyColor{};
            preview_->setZone(j, light::pack(c.red, c.green, c.blue, level));
        }
        return kWaitForever;
    }
    case kAudio: {
        std::lock_guard lock(effectsMutex_);
        effects_.stepAudio(s, *preview_);
        return kAudioFrameMs;
    }
    case kHostColour: {
        // Packed red, green, blue by setAudioAux.
        const uint32_t c = hostColour_;
        const uint8_t level = light::levelOf(s.light);
        for (int j = 0; j < kKeys; ++j)
            preview_->setZone(j, light::pack(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), level));
        return kWaitForever;
    }
    case kStatic:
    default:
        effectStatic();
        return kWaitForever;
    }
}

void CTarvenixKeyboardDevice::addLights(controls::LightFrame& frame)
{
    // Each key button gets its zone's colour; missing buttons are skipped.
    for (int i = 0; i < int(keyButtons_.size()); ++i)
        if (auto* b = keyButtons_[size_t(i)])
            frame.set(b, zoneColor(i));
}

CTarvenixUSBDevice::FrameSent CTarvenixKeyboardDevice::sendDeviceFrame()
{
    if (command_->suspended())
        return FrameSent::Failed; // told again when the keyboard is back
    std::array<uint32_t, kKeys> zones{};
    for (int i = 0; i < kKeys; ++i)
        zones[size_t(i)] = zoneColor(i);
    std::array<uint8_t, 3 * kKeys> bytes{};
    size_t leds;
    {
        std::lock_guard lock(effectsMutex_); // the LED map is replaced when the keyboard is read
        leds = frameLeds_;
        if (leds == 0)
            return FrameSent::Failed; // not read yet: the frame waits for it
        // Three bytes per LED for leds LEDs, matching the length written below.
        buildHostFrame(zones.data(), maps_.led.data(), kKeys, leds, bytes.data());
    }
    switch (command_->writeLightFrame(bytes.data(), 3 * leds)) {
    case ResultOk: return FrameSent::Yes;
    // A dropped frame is reported as Later rather than Failed.
    case ResultFrameDropped: return FrameSent::Later;
    default: return FrameSent::Failed;
    }
}

void CTarvenixKeyboardDevice::setAudioAux(const int32_t* values, int count)
{
    count = std::min(count, 6);
    // Fewer than three values are ignored; only the first three are used, clamped: {300, -5, 128}
    // gives 0xFF0080.
    if (!values || count < 3)
        return;
    auto byte = [](int32_t v) { return uint32_t(std::clamp(v, 0, 255)); };
    hostColour_ = byte(values[0]) << 16 | byte(values[1]) << 8 | byte(values[2]);
    wakePreview(); // shown (and sent) at once
}

void CTarvenixKeyboardDevice::setAudioLevels(const int32_t* levels, int count)
{
    count = std::min(count, 500);
    // Fewer than 25 levels are ignored; only the first 25 are taken.
    if (!levels || count < 25)
        return;
    std::array<int32_t, 25> x{};
    std::copy(levels, levels + 25, x.begin());
    {
        std::lock_guard lock(effectsMutex_);
        // The ripple count runs only while the audio effect shows in mode 2.
        const bool ripple = lightState().selectItem == kAudio && effects_.audioLight().audioMode == 2;
        effects_.storeAudioLevels(x, ripple);
    }
    // Not woken: while the audio effect shows anywhere the preview renders every 32 ms and takes
    // the levels then; while it shows nowhere there is nothing to render.
}

bool CTarvenixKeyboardDevice::readColourGroups()
{
    if (!linkUp())
        return false;
    const size_t leds = std::min<size_t>(info_[5], kKeys);
    // LED count capped at kKeys and brightness at 4; a failed page stops the loop, leaving groups
    // already read in the profile.
    const uint8_t level = std::min<uint8_t>(lightState().light, 4);
    std::vector<uint8_t> page(3 * leds);
    for (int p = 0; p < kGroups; ++p) {
        if (command_->readPage(uint16_t(p), 512, page.data(), page.size()) != ResultOk)
            return false;
        profile_.SetKeyColors(takeColourPage(page.data(), maps_.led, leds, level), p);
    }
    return true;
}

bool CTarvenixKeyboardDevice::writeColourGroup(int g, const std::vector<KeyColor>& colours)
{
    // Nothing is written while the link is down or suspended.
    if (!linkUp() || command_->suspended())
        return false;
    const size_t leds = std::min<size_t>(info_[5], kKeys);
    const std::vector<uint8_t> page = buildColourPage(colours, maps_.led, leds);
    return command_->writePage(uint16_t(g), 512, page.data(), page.size()) == ResultOk;
}

void CTarvenixKeyboardDevice::showColours(const std::vector<KeyColor>& colours)
{
    {
        std::lock_guard lock(lightListMutex_);
        groupColours_ = colours;
    }
    wakePreview(); // the preview takes them up at once
}

void CTarvenixKeyboardDevice::showColorGroup()
{
    // The stored index is clamped into the group range.
    const int g = std::clamp(profile_.GetColorGroupIndex(), 0, kGroups - 1);
    const std::vector<KeyColor> colours = profile_.GetKeyColors(g, kKeys);
    showColours(colours);
    if (lightEditor_)
        lightEditor_->SetCustomGroup(g);
    // Written after the local display; a failed write is not reported here.
    writeColourGroup(g, colours);
}

void CTarvenixKeyboardDevice::reloadColorGroup()
{
    const int g = std::clamp(profile_.GetColorGroupIndex(), 0, kGroups - 1);
    const std::vector<KeyColor> colours = profile_.GetKeyColors(g, kKeys);
    showColours(colours);
    writeColourGroup(g, colours);
}

void CTarvenixKeyboardDevice::resetRepeat()
{
    CKeyboardProfiledata defaults;
    defaults.SetDeviceIndex(0);
    // Only the default profile's repeat rate and delay are taken, and nothing changes if its
    // section is not an object.
    if (!defaults.LoadDeviceSection(defaultProfilePath()).isObject())
        return;
    const KeyboardSystemRecord factory = defaults.GetKeyboardSystem();
    system_.repeat = factory.repeat;
    system_.repeatDelay = factory.repeatDelay;
    storeSystemAndWrite(false);
    refreshPage();
}

void CTarvenixKeyboardDevice::setColorGroup(int g)
{
    // Out-of-range groups are ignored.
    if (g < 0 || g >= kGroups)
        return;
    profile_.SetColorGroupIndex(g);
    LightInfoRecord r = chosenLight();
    r.customGroup = uint8_t(g);
    commitLight(r, false);
    showColorGroup();
}

void CTarvenixKeyboardDevice::paintKeyColor(int key) { paintKeyColors({key}); }

void CTarvenixKeyboardDevice::paintKeyColors(const std::vector<int>& keys)
{
    const LightInfoRecord s = lightState();
    // Painting works only under the custom-colour effect.
    if (s.selectItem != kCustomColours || keys.empty())
        return;
    const int g = std::clamp(profile_.GetColorGroupIndex(), 0, kGroups - 1);
    std::vector<KeyColor> colours = profile_.GetKeyColors(g, kKeys);
    // With the brush off a key is painted a default KeyColor; brightness is capped at 4.
    const KeyColor brush = brushOn_ ? KeyColor{s.red, s.green, s.blue, std::min<uint8_t>(s.light, 4)} : KeyColor{};
    bool changed = false;
    for (int key : keys)
        if (key >= 0 && key < kKeys && maps_.led[size_t(key)] != kNoKey) {
            colours[size_t(key)] = brush;
            changed = true;
        }
    if (!changed)
        return;
    profile_.SetKeyColors(colours, g);
    saveProfile();
    showColours(colours);
    writeColourGroup(s.customGroup, colours);
}

void CTarvenixKeyboardDevice::fillKeyColors(bool on)
{
    const LightInfoRecord s = lightState();
    const int g = std::clamp(profile_.GetColorGroupIndex(), 0, kGroups - 1);
    std::vector<KeyColor> colours(kKeys);
    // Off leaves every key a default KeyColor; on colours only keys with an LED.
    for (int j = 0; j < kKeys; ++j)
        if (on && maps_.led[size_t(j)] != kNoKey)
            colours[size_t(j)] = {s.red, s.green, s.blue, std::min<uint8_t>(s.light, 4)};
    profile_.SetKeyColors(colours, g);
    saveProfile();
    showColours(colours);
    writeColourGroup(g, colours);
}

} // namespace q9
