/*
 * Converts between the audio style record and the "AudioLightInfo" object of a JSON document, and
 * keeps that document as the "Device" member of the user's style file. Load() reads the user's
 * file and, when it yields nothing, takes the default file's "Device" and writes it to the user's
 * path. Save() and that fallback both go through write(), which keeps the file's other members.
 * record() and store() read and replace the record in the held document.
 */
#include "profile/AudioStyles.h"

#include "profile/JsonFile.h"
#include "profile/TextConvert.h"


namespace q9 {

namespace {

const char* kInfo = "AudioLightInfo";

// Channel members are numbered from 0, so style 0's red is "nStyleR0", while names are numbered
// from 1, as in "nStyleName1".
std::string channelMember(char channel, int style) { return std::string("nStyle") + channel + std::to_string(style); }

// The stored byte of any whole number the file may hold: asLargestInt() throws beyond int64's
// range (a hand-edited 9223372036854775808), so each half of the range is read as itself.
uint8_t lowByte(const Json::Value& v)
{
    // For example -1 gives 0xFF and 300 gives 44; anything else, such as a string, gives 0.
    if (v.isInt64())
        return uint8_t(uint64_t(v.asInt64()) & 0xFF);
    if (v.isUInt64())
        return uint8_t(v.asUInt64() & 0xFF);
    return 0;
}

} // namespace

AudioStyleRecord LoadAudioStyle(const Json::Value& document)
{
    AudioStyleRecord r;
    if (!document.isObject() || !document.isMember(kInfo) || !document[kInfo].isObject())
        return r;
    const Json::Value& info = document[kInfo];
    r.style = lowByte(info["nAudioStyle"]);
    for (int s = 0; s < 4; ++s) {
        const Json::Value& name = info["nStyleName" + std::to_string(s + 1)];
        r.names[size_t(s)] = name.isString() ? Utf8ToWide(name.asString()) : std::wstring();
        const char channels[] = {'R', 'G', 'B'};
        for (int c = 0; c < 3; ++c)
            r.levels[size_t(s)][size_t(c)] = lowByte(info[channelMember(channels[c], s)]);
    }
    return r;
}

void StoreAudioStyle(Json::Value& document, const AudioStyleRecord& r)
{
    if (!document.isObject())
        document = Json::Value(Json::objectValue);
    Json::Value info(Json::objectValue);
    // The style and levels are stored as plain numbers and the names as UTF-8 text.
    info["nAudioStyle"] = int(r.style);
    for (int s = 0; s < 4; ++s) {
        info["nStyleName" + std::to_string(s + 1)] = WideToUtf8(r.names[size_t(s)]);
        const char channels[] = {'R', 'G', 'B'};
        for (int c = 0; c < 3; ++c)
            info[channelMember(channels[c], s)] = int(r.levels[size_t(s)][size_t(c)]);
    }
    document[kInfo] = info;
}

bool StyleLevels(const AudioStyleRecord& r, std::array<int32_t, 3>& rgb)
{
    // Only styles 0 to 3 index the levels.
    if (r.style > 3)
        return false;
    const auto& l = r.levels[r.style];
    // Levels {5, 0, 7} are sent as {5, 1, 7}.
    rgb = {l[0], l[1] == 0 ? 1 : l[1], l[2]};
    return true;
}

AudioStyleFile::AudioStyleFile(std::wstring userPath, std::wstring defaultPath)
    : userPath_(std::move(userPath)), defaultPath_(std::move(defaultPath))
{
}

void AudioStyleFile::Load()
{
    const Json::Value file = ReadJsonFile(userPath_);
    // A file without a "Device" member leaves the document null, which brings in the default.
    document_ = file.isObject() && file.isMember("Device") ? file["Device"] : Json::Value();
    if (document_.isNull())
        takeDefault();
}

void AudioStyleFile::Reset() { takeDefault(); }

void AudioStyleFile::takeDefault()
{
    const Json::Value def = ReadJsonFile(defaultPath_);
    document_ = def.isObject() && def.isMember("Device") ? def["Device"] : Json::Value();
    // The document is left null and the user's file is not touched.
    if (document_.isNull())
        return; // nothing to put in its place
    write();
}

void AudioStyleFile::Save() { write(); }

void AudioStyleFile::write()
{
    Json::Value file = ReadJsonFile(userPath_);
    if (!file.isObject()) {
        // A damaged file is kept beside before it is replaced; other members of a whole one stay.
        KeepBadCopy(userPath_);
        file = Json::Value(Json::objectValue);
    }
    file["Device"] = document_;
    WriteJsonFile(userPath_, file);
}

} // namespace q9
