// The main window's handlers of the lighting editor: each reads the current device's editor,
// changes the device's light record and hands it back to the device, which keeps, saves, shows and
// writes it.
#include "app/MainWnd.h"
#include "app/SyncLight.h"
#include "device/mouse/MouseDevice.h"
#include "editors/LightEditor.h"
#include "editors/LightLayout.h"
#include "ui/Control.h"

namespace q9::app {

using editors::argb;
using editors::CLightControlUI;

namespace {

struct LightTarget {
    CTarvenixUSBDevice* device;
    CLightControlUI* editor;
};

// Yields nothing when there is no current device or it has no light editor; every light and audio
// handler below then returns without doing anything.
std::optional<LightTarget> target(const CMainWnd& w)
{
    CTarvenixUSBDevice* d = w.currentDevice();
    if (!d || !d->lightEditor())
        return std::nullopt;
    return LightTarget{d, d->lightEditor()};
}

// Any letter other than 'R' or 'G' selects blue, so a caller must pass one of the three upper-case
// letters to reach red or green.
void setComponent(LightInfoRecord& r, char component, uint8_t v)
{
    (component == 'R' ? r.red : component == 'G' ? r.green : r.blue) = v;
}

// Reads with the same fallback as setComponent: anything but 'R' or 'G' reads blue.
uint8_t component(const LightInfoRecord& r, char component)
{
    return component == 'R' ? r.red : component == 'G' ? r.green : r.blue;
}

} // namespace

// A negative mode from the editor means no effect is chosen, and nothing is stored. Otherwise the
// editor switches to the layout of the new effect before the record goes to the device, so the
// controls that effect uses are in place when the device shows it.
void CMainWnd::lightEffectSelected()
{
    auto t = target(*this);
    if (!t || t->editor->GetMode() < 0)
        return;
    LightInfoRecord r = t->device->chosenLight();
    r.selectItem = uint8_t(t->editor->GetMode());
    t->editor->ApplyModeLayout(r.selectItem);
    t->device->commitLight(r, false);
}

// Only an editor of light kind 1 has the second mode list; for any other kind, or with nothing
// chosen, the record is left as it is.
void CMainWnd::lightSecondMode()
{
    auto t = target(*this);
    if (!t || t->editor->lightKind() != 1 || t->editor->GetSecondMode() < 0)
        return;
    LightInfoRecord r = t->device->chosenLight();
    r.zzccLedMode = uint8_t(t->editor->GetSecondMode());
    t->device->commitLight(r, false);
}

// One handler serves both sliders: true stores the brightness slider in the light field, false
// stores the speed slider in the speed field; every other field of the chosen record is kept.
void CMainWnd::lightLevel(bool brightness)
{
    auto t = target(*this);
    if (!t)
        return;
    LightInfoRecord r = t->device->chosenLight();
    (brightness ? r.light : r.speed) = uint8_t(brightness ? t->editor->GetLight() : t->editor->GetSpeed());
    t->device->commitLight(r, false);
}

void CMainWnd::lightMultiColour()
{
    auto t = target(*this);
    if (!t)
        return;
    LightInfoRecord r = t->device->chosenLight();
    r.multiColor = t->editor->GetMultiColor() ? 1 : 0;
    t->device->commitLight(r, false);
}

// The record keeps 1 for left and 0 for right. The editor's direction is set before the commit, so
// both agree when the device shows the record.
void CMainWnd::lightDirection(bool left)
{
    auto t = target(*this);
    if (!t)
        return;
    LightInfoRecord r = t->device->chosenLight();
    r.fx = left ? 1 : 0;
    t->editor->SetFx(left);
    t->device->commitLight(r, false);
}

void CMainWnd::lightComponentTyped(char which)
{
    auto t = target(*this);
    if (!t)
        return;
    // The text is read back from the edit of the same channel that takeLightColour and the clamp
    // below write to.
    const QString text = which == 'R' ? t->editor->GetRed() : which == 'G' ? t->editor->GetGreen() : t->editor->GetBlue();
    const int v = editors::componentValue(text);
    const QString shown = QString::number(v);
    // The edit then shows the normalised number, so any text that is not exactly that number is
    // replaced by it.
    if (text != shown)
        which == 'R' ? t->editor->SetRed(shown) : which == 'G' ? t->editor->SetGreen(shown) : t->editor->SetBlue(shown);
    LightInfoRecord r = t->device->chosenLight();
    // Focus passing through an edit is no colour change: multi-colour stays as it is.
    if (component(r, which) == v)
        return;
    setComponent(r, which, uint8_t(v));
    takeLightColour(*t->device, r);
}

// The palette's packed colour keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
// 0x00FF8000 gives red 255, green 128, blue 0. The uint8_t casts drop any higher bits.
void CMainWnd::lightPaletteColour()
{
    auto t = target(*this);
    if (!t)
        return;
    const uint32_t c = t->editor->GetColor();
    LightInfoRecord r = t->device->chosenLight();
    r.red = uint8_t(c >> 16), r.green = uint8_t(c >> 8), r.blue = uint8_t(c);
    takeLightColour(*t->device, r);
}

void CMainWnd::lightPresetColour(int n)
{
    auto t = target(*this);
    if (!t)
        return;
    // A zero from the preset list is treated as no colour at that position, and nothing changes.
    const uint32_t c = t->editor->GetOptionColor(n);
    if (c == 0)
        return;
    LightInfoRecord r = t->device->chosenLight();
    r.red = uint8_t(c >> 16), r.green = uint8_t(c >> 8), r.blue = uint8_t(c);
    takeLightColour(*t->device, r);
}

// A colour chosen one way or another replaces multi-colour; every control shows the colour.
void CMainWnd::takeLightColour(CTarvenixUSBDevice& d, LightInfoRecord r)
{
    // The record is taken by value, so clearing multi-colour here changes only the copy that is
    // committed and shown.
    r.multiColor = 0;
    d.commitLight(r, false);
    CLightControlUI* e = d.lightEditor();
    e->SetRed(QString::number(r.red));
    e->SetGreen(QString::number(r.green));
    e->SetBlue(QString::number(r.blue));
    e->SetMultiColor(false);
    e->SetColor(argb(r.red, r.green, r.blue));
}

void CMainWnd::sameMode()
{
    auto t = target(*this);
    if (!t)
        return;
    // What the editor shows (a device may show a stand-in for the effect its profile keeps).
    LightInfoRecord r = t->device->chosenLight();
    // The editor's mode replaces the record's effect only when one is chosen (not negative).
    if (t->editor->GetMode() >= 0)
        r.selectItem = uint8_t(t->editor->GetMode());
    // The effect is turned into an index shared by all light kinds; an effect with no shared
    // counterpart stops the whole sync before anything is sent.
    const int common = editors::commonEffect(t->editor->lightKind(), r.selectItem);
    if (common < 0)
        return;
    sync_->setParams({uint8_t(common), r.light, r.speed, r.fx, r.multiColor, r.red, r.green, r.blue});
    // Keyboards, mice, mouse pads, headsets; the current device is among them.
    std::vector<CTarvenixUSBDevice*> all(keyboards_.begin(), keyboards_.end());
    all.insert(all.end(), mice_.begin(), mice_.end());
    all.insert(all.end(), mousePads_.begin(), mousePads_.end());
    all.insert(all.end(), headsets_.begin(), headsets_.end());
    // Each device with a light editor and an open command channel gets the shared effect turned
    // back into its own kind's effect, with the current device's levels, direction and colours.
    // Devices whose kind has no counterpart are skipped. These commits pass true, unlike the
    // single-device handlers.
    for (CTarvenixUSBDevice* d : all) {
        CLightControlUI* e = d->lightEditor();
        if (!e || !d->commandChannel().isOpen())
            continue;
        const int mode = editors::effectOfCommon(e->lightKind(), common);
        if (mode < 0)
            continue;
        LightInfoRecord own = r;
        own.selectItem = uint8_t(mode);
        e->SetLightInfo(own);
        d->commitLight(own, true);
    }
    sync_->wake();
}

// Same mode is allowed only when more than one device is connected: with connected equal to 1
// every editor is switched off, with 2 or more switched on. The setter runs only on editors whose
// state differs.
void CMainWnd::updateSameModeAllowed(int connected)
{
    auto allow = [&](auto& list) {
        for (CTarvenixUSBDevice* d : list)
            if (CLightControlUI* e = d->lightEditor(); e && e->sameModeAllowed() != (connected > 1))
                e->SetSameModeAllowed(connected > 1);
    };
    allow(keyboards_);
    allow(mice_);
    allow(mousePads_);
    allow(headsets_);
}

// The audio light settings: kept and saved, computed live by the device, never written to it.
void CMainWnd::audioLightChanged(bool withColour)
{
    auto t = target(*this);
    if (!t)
        return;
    // An empty result from the editor leaves both the device and the editor untouched; otherwise
    // the device keeps the record and the editor shows it back.
    if (auto r = t->editor->GetAudioLightInfo(withColour)) {
        t->device->commitAudioLight(*r);
        t->editor->SetAudioLightInfo(*r);
    }
}

void CMainWnd::audioColourChosen(uint32_t colour)
{
    auto t = target(*this);
    if (!t)
        return;
    // The colour is split into red, green and blue bytes, the same way as the light palette's
    // packed value. For colour type 1 the seven-colour flag is cleared, so the chosen colour shows
    // instead.
    auto r = t->editor->GetAudioLightInfo(true);
    if (!r)
        return;
    editors::setAudioColour(*r, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
    if (r->colorType == 1)
        r->sevenColor = 0;
    t->device->commitAudioLight(*r);
    t->editor->SetAudioLightInfo(*r);
}

void CMainWnd::audioPaletteColour()
{
    if (auto t = target(*this))
        audioColourChosen(t->editor->GetAudioPaletteColor());
}

void CMainWnd::audioPresetColour(int n)
{
    // The preset is read twice; a zero means no colour at that position, and nothing is sent to
    // audioColourChosen.
    if (auto t = target(*this); t && t->editor->GetAudioOptionColor(n) != 0)
        audioColourChosen(t->editor->GetAudioOptionColor(n));
}

void CMainWnd::audioComponentTyped(char which)
{
    auto t = target(*this);
    if (!t)
        return;
    const std::optional<int> v = t->editor->GetAudioEditValue(which);
    if (!v)
        return;
    auto r = t->editor->GetAudioLightInfo(false);
    if (!r)
        return;
    // Colour type 1 edits the foreground and clears the seven-colour flag; any other type edits
    // the background. An empty edit value or record stops the handler before anything is stored.
    const bool fg = r->colorType == 1;
    uint8_t& c = which == 'R' ? (fg ? r->fgColorR : r->bkColorR) : which == 'G' ? (fg ? r->fgColorG : r->bkColorG) : (fg ? r->fgColorB : r->bkColorB);
    c = uint8_t(*v);
    if (fg)
        r->sevenColor = 0;
    t->device->commitAudioLight(*r);
    t->editor->SetAudioLightInfo(*r);
}

void CMainWnd::audioBackgroundOff()
{
    auto t = target(*this);
    if (!t)
        return;
    auto r = t->editor->GetAudioLightInfo(false);
    if (!r)
        return;
    // Only the background is cleared; the foreground, colour type and seven-colour flag stay as
    // they were.
    r->bkColorR = r->bkColorG = r->bkColorB = 0;
    t->device->commitAudioLight(*r);
    t->editor->SetAudioLightInfo(*r);
}

} // namespace q9::app
