/*
 * Holds one device's section of a JSON profile, the element at deviceIndex_ of the root's "Device"
 * array, read both from the profile and, as a scratch section, from another path. Loading a
 * missing section copies the default profile's section and writes it back into the file. Getters
 * read records and lists out of the device section and cache them in members; setters write them
 * into it, and the section reaches disk through Save(), SaveDeviceSection() or
 * SaveScratchSection(), which put it back under "Device" in the file's existing root. Light
 * configuration and custom effects come from a separate file.
 */
#include "profile/BasicProfiledata.h"

#include "platform/Trace.h"
#include "profile/JsonAccess.h"
#include "profile/JsonFile.h"
#include "profile/LightConfig.h"
#include "profile/RecordFields.h"
#include "profile/TextConvert.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace q9 {

namespace fs = std::filesystem;

namespace {

std::vector<KeyEntry> readKeyList(const Json::Value& section)
{
    // Each entry's position is handed to KeyAction::fromStored with its stored values, so the
    // order of the stored array carries meaning.
    const Json::Value& keys = Member(section, "KeyList");
    std::vector<KeyEntry> list(ElementCount(keys));
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& key = Element(keys, i);
        list[i].current = KeyAction::fromStored(uint16_t(i), ReadInt(Member(key, "Assignment")));
        list[i].defaults = KeyAction::fromStored(uint16_t(i), ReadInt(Member(key, "DefaultAssignment")));
    }
    return list;
}

void writeKeyList(Json::Value& section, const std::vector<KeyEntry>& list)
{
    Json::Value& keys = WritableMember(section, "KeyList");
    // Only "Assignment" is written; stored defaults and any stored keys past the list's end stay
    // as they are.
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        WritableMember(WritableElement(keys, i), "Assignment") = list[i].current.stored();
}

// A root object to write a section into. The file's own root when it is a profile; otherwise a new
// one, and a file that has content but is no profile (a hand edit gone wrong) is first kept beside
// it as ".bad", so that the repair does not silently destroy it.
Json::Value rewritableRoot(const std::wstring& path, Json::Value root)
{
    if (root.isObject())
        return root;
    const fs::path p = ToFsPath(path);
    std::error_code ec;
    // An absent or empty file has nothing worth keeping, and a size error also skips the copy.
    if (fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0 && !ec) {
        const std::wstring bad = KeepBadCopy(path);
        if (!bad.empty())
            traceLazy([&] { return "unreadable profile kept as " + ToFsPath(bad).string(); });
    }
    return Json::Value(Json::objectValue);
}

} // namespace

void CBasicProfiledata::SetProfilePath(const std::wstring& path)
{
    // An empty path leaves the earlier one in place.
    if (!path.empty())
        profilePath_ = path;
}

void CBasicProfiledata::SetDefaultProfilePath(const std::wstring& path)
{
    if (!path.empty())
        defaultProfilePath_ = path;
}

void CBasicProfiledata::SetDeviceIndex(int n)
{
    // A negative index is ignored and the earlier one kept.
    if (n >= 0)
        deviceIndex_ = Json::ArrayIndex(n);
}

Json::Value CBasicProfiledata::sectionOf(const Json::Value& root) const
{
    const Json::Value& section = Element(Member(root, "Device"), deviceIndex_);
    // A section of any other type holds no setting; it is treated as missing.
    return section.isObject() ? section : Json::Value();
}

Json::Value CBasicProfiledata::loadSection(const std::wstring& path, Json::Value& into, FileStatus* status)
{
    const Json::Value root = ReadJsonFile(path, status);
    // A missing root, a missing "Device" array or a non-object element all count as no section
    // here.
    into = sectionOf(root);
    if (into.isNull()) {
        // The default profile's section at the same index fills in.
        into = sectionOf(ReadJsonFile(defaultProfilePath_));
        // Without a default section there is nothing to repair with: the file stays as it is.
        if (!into.isNull()) {
            // The file's own root is kept when it is an object, so other devices' sections survive
            // the repair.
            Json::Value repaired = rewritableRoot(path, root);
            WritableElement(WritableMember(repaired, "Device"), deviceIndex_) = into;
            WriteJson(repaired, path);
        }
    }
    return into;
}

Json::Value CBasicProfiledata::LoadDeviceSection(const std::wstring& path)
{
    FileStatus status = FileStatus::Ok;
    Json::Value section = loadSection(path, deviceSection_, &status);
    // Only the device section records whether its file was unreadable; the scratch load asks for
    // no status.
    fromUnreadable_ = status == FileStatus::Unreadable;
    return section;
}

Json::Value CBasicProfiledata::LoadScratchSection(const std::wstring& path) { return loadSection(path, scratchSection_); }

std::vector<KeyEntry> CBasicProfiledata::GetKeyList()
{
    // Each call reads the section again, so edits made through SetKeyList are seen.
    keyList_ = readKeyList(deviceSection_);
    return keyList_;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyEntry>& list)
{
    keyList_ = list;
    writeKeyList(deviceSection_, list);
}

std::vector<KeyEntry> CBasicProfiledata::GetScratchKeyList()
{
    scratchKeyList_ = readKeyList(scratchSection_);
    return scratchKeyList_;
}

void CBasicProfiledata::SetScratchKeyList(const std::vector<KeyEntry>& list)
{
    scratchKeyList_ = list;
    writeKeyList(scratchSection_, list);
}

namespace {

// Maps each stored member name to its record field for ReadRecord and WriteRecord.
constexpr RecordField<LightInfoRecord> kLightInfoFields[] = {
    {"SelectItem", &LightInfoRecord::selectItem},
    {"Light", &LightInfoRecord::light},
    {"Speed", &LightInfoRecord::speed},
    {"Fx", &LightInfoRecord::fx},
    {"MultiColor", &LightInfoRecord::multiColor, true},
    {"Red", &LightInfoRecord::red},
    {"Green", &LightInfoRecord::green},
    {"Blue", &LightInfoRecord::blue},
    {"ZZCCLedMode", &LightInfoRecord::zzccLedMode},
    {"CustomGroup", &LightInfoRecord::customGroup},
    {"OldLedmode", &LightInfoRecord::oldLedMode},
};

constexpr RecordField<AudioLightRecord> kAudioLightFields[] = {
    {"AudioMode", &AudioLightRecord::audioMode},
    {"BkColorR", &AudioLightRecord::bkColorR},
    {"BkColorG", &AudioLightRecord::bkColorG},
    {"BkColorB", &AudioLightRecord::bkColorB},
    {"FgColorR", &AudioLightRecord::fgColorR},
    {"FgColorG", &AudioLightRecord::fgColorG},
    {"FgColorB", &AudioLightRecord::fgColorB},
    {"7ColorFlags", &AudioLightRecord::sevenColor, true},
    {"ColorTypeFlags", &AudioLightRecord::colorType, true},
};

} // namespace

LightInfoRecord CBasicProfiledata::GetLightInfo()
{
    // The const overload reads without caching; this one keeps the result in lightInfo_, which
    // GetCustomEffects() uses to pick the effect.
    lightInfo_ = std::as_const(*this).GetLightInfo();
    return lightInfo_;
}

LightInfoRecord CBasicProfiledata::GetLightInfo() const
{
    LightInfoRecord r;
    ReadRecord<LightInfoRecord>(Member(deviceSection_, "LightInfo"), r, kLightInfoFields);
    return r;
}

// The stored object is replaced whole, not merged.
void CBasicProfiledata::SetLightInfo(const LightInfoRecord& r)
{
    lightInfo_ = r;
    Json::Value v(Json::objectValue);
    WriteRecord<LightInfoRecord>(v, r, kLightInfoFields);
    WritableMember(deviceSection_, "LightInfo") = v;
}

AudioLightRecord CBasicProfiledata::GetAudioLightInfo()
{
    AudioLightRecord r;
    ReadRecord<AudioLightRecord>(Member(deviceSection_, "AudioLightInfo"), r, kAudioLightFields);
    audioLight_ = r;
    return r;
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightRecord& r)
{
    audioLight_ = r;
    Json::Value v(Json::objectValue);
    WriteRecord<AudioLightRecord>(v, r, kAudioLightFields);
    WritableMember(deviceSection_, "AudioLightInfo") = v;
}

std::vector<LedZoneRecord> CBasicProfiledata::GetLightList()
{
    const Json::Value& zones = Member(deviceSection_, "LightList");
    // The list is as long as the stored array; a non-object element stays a default record whose
    // `present` is not set to 1.
    std::vector<LedZoneRecord> list(ElementCount(zones));
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& z = Element(zones, i);
        if (!z.isObject())
            continue;
        LedZoneRecord& r = list[i];
        r.mode = ReadClamped<uint8_t>(Member(z, "LEDREGMode"));
        r.brightness = ReadClamped<uint8_t>(Member(z, "LEDBrightness"));
        r.speed = ReadClamped<uint8_t>(Member(z, "LEDSpeed"));
        // Direction and multi-colour are read as booleans and kept as 0 or 1.
        r.direction = ReadBool(Member(z, "LEDDirection")) ? 1 : 0;
        r.multiColor = ReadBool(Member(z, "LEDMultiColor")) ? 1 : 0;
        r.red = ReadClamped<uint8_t>(Member(z, "red"));
        r.green = ReadClamped<uint8_t>(Member(z, "green"));
        r.blue = ReadClamped<uint8_t>(Member(z, "blue"));
        r.present = 1;
    }
    lightList_ = list;
    return list;
}

void CBasicProfiledata::SetLightConfigPath(const std::wstring& path) { lightConfigPath_ = path; }

Json::Value CBasicProfiledata::LoadLightConfig(const std::wstring& path)
{
    lightConfig_ = ReadJsonFile(path);
    // Effect files are looked up in the folder that holds the light configuration.
    effectFolder_ = FromFsPath(ToFsPath(path).parent_path());
    return lightConfig_;
}

std::vector<CustomEffectRecord> CBasicProfiledata::GetCustomEffects()
{
    // Cleared first, so with no configuration or no effect file the result is empty.
    customEffects_.clear();
    if (!lightConfig_.isNull()) {
        const Json::Value& lights = Element(Member(lightConfig_, "LightInfo"), deviceIndex_);
        // The entry is chosen by lightInfo_.selectItem as cached by the last GetLightInfo() or
        // SetLightInfo(), so one of them must run first.
        const std::string guid = ReadString(Member(Element(lights, lightInfo_.selectItem), "Guid"));
        const std::wstring file = EffectFilePath(effectFolder_, guid);
        if (!file.empty())
            customEffects_ = ReadEffectFile(file);
    }
    return customEffects_;
}

// Writes a copy of the device section to the path set by SetProfilePath().
bool CBasicProfiledata::Save() { return SaveDeviceSection(Json::Value(deviceSection_), profilePath_); }

bool CBasicProfiledata::SaveDeviceSection(const Json::Value& section, const std::wstring& path)
{
    if (!section.isObject())
        return false; // a section read from nothing would wipe the profile
    // The file is read again so that everything outside this device's section is kept.
    Json::Value root = rewritableRoot(path, ReadJsonFile(path));
    WritableElement(WritableMember(root, "Device"), deviceIndex_) = section;
    return WriteJson(root, path);
}

bool CBasicProfiledata::SaveScratchSection(const std::wstring& path)
{
    // The scratch section goes to the given path at the same device index.
    return SaveDeviceSection(Json::Value(scratchSection_), path);
}

bool CBasicProfiledata::WriteJson(const Json::Value& value, const std::wstring& path)
{
    // WriteJsonFile reports success as 0.
    return WriteJsonFile(path, value) == 0;
}

} // namespace q9
