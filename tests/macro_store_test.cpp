// The macro files: the list and its names, imports and exports, events as the files hold them and
// as the device is sent them, hostile lists and files, and the key rule of deleting a macro.
#include "device/mouse/MouseRecords.h"
#include "editors/MacroStore.h"
#include "profile/JsonAccess.h"
#include "profile/JsonFile.h"
#include "profile/TextConvert.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace q9::editors {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

// The names of every file below a folder: what a refused operation must leave as it was.
std::set<std::string> filesBelow(const fs::path& root)
{
    // Relative paths of every entry below root, folders included, so a stray folder shows as well
    // as a stray file.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).string());
    return out;
}

// A device folder "dev/" inside the test's folder, so that files beside it are "outside".
class MacroStoreTest : public testing::Test {
protected:
    // The store works on the dev/ folder only; the test folder around it is the outside that
    // hostile ids and imports must not touch.
    void SetUp() override
    {
        fs::create_directories(dir / "dev");
        store.SetFolder(dir.wide("dev/"));
    }
    // Writes macro.config with one MacroInfo entry per pair, then reloads the store so its list
    // matches the file.
    void writeList(const std::vector<std::pair<std::string, std::string>>& guidAndName)
    {
        Json::Value list(Json::objectValue);
        list["MacroInfo"] = Json::Value(Json::arrayValue);
        for (const auto& [guid, name] : guidAndName) {
            Json::Value e(Json::objectValue);
            e["Guid"] = guid;
            e["MacroName"] = name;
            list["MacroInfo"].append(e);
        }
        // An ASSERT inside a void helper ends only this helper, not the calling test.
        ASSERT_EQ(WriteJsonFile(dir.wide("dev/macro.config"), list), 0);
        store.LoadList();
    }
    // One key event whose delay defaults to the JSON text "35", the form the store itself writes;
    // other delays can be passed as raw JSON.
    std::string macroFile(const std::string& guid, const std::string& delay = "\"35\"")
    {
        return "{\"Events\":[{\"Action\":\"down\",\"Button\":4,\"Type\":10,\"Delay\":" + delay + "}],\"Guid\":\"" + guid
               + "\",\"MacroName\":\"x\",\"Version\":64}\n";
    }
    Json::Value listFile() const { return ReadJsonFile(dir.wide("dev/macro.config")); }

    // Each test gets its own temporary folder, and the store is bound to dev/ inside it in SetUp.
    TempFolder dir;
    MacroStore store;
};

TEST_F(MacroStoreTest, AMissingOrUnusableListIsEmpty)
{
    EXPECT_TRUE(store.LoadList().empty()) << "no file";
    // Broken JSON, a top-level array, a number and an object in place of the MacroInfo array: each
    // reads as an empty list.
    for (const char* text : {"{broken", "[]", "{\"MacroInfo\": 5}", "{\"MacroInfo\": {\"a\": 1}}"}) {
        dir.write("dev/macro.config", text);
        EXPECT_TRUE(store.LoadList().empty()) << text;
    }
}

TEST_F(MacroStoreTest, TheListKeepsOrderIdsAndUtf8Names)
{
    // The name is stored as UTF-8 bytes and must come back from names() as the matching wide
    // characters.
    writeList({{"id_a", "Fire"}, {"id_b", "Gr\xC3\xB6\xC3\x9F" "e"}, {"id_c", "third"}});
    ASSERT_EQ(store.list().size(), 3u);
    EXPECT_EQ(store.list()[1].id, "id_b");
    EXPECT_EQ(store.names(), (std::vector<std::wstring>{L"Fire", L"Gr\u00F6\u00DFe", L"third"}));
}

// macro_1, MACRO_2 and macro_4 are taken, with case ignored, so the first free numbers are 3 and
// then 5.
TEST_F(MacroStoreTest, ANewMacroTakesTheFirstFreeNameWhateverTheCase)
{
    writeList({{"a", "macro_1"}, {"b", "MACRO_2"}, {"c", "macro_4"}});
    EXPECT_EQ(store.AddMacro(), L"macro_3");
    EXPECT_EQ(store.AddMacro(), L"macro_5");
    // AddMacro writes the list at once, appending after the entries already there.
    const Json::Value info = Member(listFile(), "MacroInfo");
    ASSERT_EQ(ElementCount(info), 5u) << "appended and written";
    EXPECT_EQ(ReadString(Member(Element(info, 3), "MacroName")), "macro_3");
    EXPECT_EQ(ReadString(Member(Element(info, 0), "Guid")), "a") << "earlier entries keep their place";
    // Adding only writes the list; the macro's own .mac file does not exist until the first save.
    EXPECT_FALSE(dir.exists("dev/" + store.list()[3].id + ".mac")) << "the file comes with the first save";
}

TEST_F(MacroStoreTest, FiftyMacrosFitWithDistinctIdsAndTheFiftyFirstIsRefused)
{
    // Fifty in a tight loop: many fall in the same millisecond, and no two may share a file.
    for (int i = 0; i < kMaxMacros; ++i)
        ASSERT_EQ(store.AddMacro(), L"macro_" + std::to_wstring(i + 1));
    // Fifty adds may fall in one millisecond; the set size proves that no two got the same id, and
    // so no two share a file.
    std::set<std::string> ids;
    for (const MacroEntry& e : store.list())
        ids.insert(e.id);
    EXPECT_EQ(ids.size(), size_t(kMaxMacros));

    // Snapshots taken after filling, so the refusals below can be shown to write and create
    // nothing.
    const std::string before = dir.read("dev/macro.config");
    dir.write("fire.mac", macroFile("g"));
    const auto files = filesBelow(dir.path());
    // A full store answers AddMacro with an empty name and an import with Full, leaving the
    // caller's name untouched.
    EXPECT_EQ(store.AddMacro(), L"");
    std::wstring name = L"unchanged";
    EXPECT_EQ(store.AddMacroFromFile(dir.wide("fire.mac"), &name), ImportProblem::Full);
    EXPECT_EQ(name, L"unchanged");
    EXPECT_EQ(dir.read("dev/macro.config"), before);
    EXPECT_EQ(filesBelow(dir.path()), files);
}

TEST_F(MacroStoreTest, AnUnusableListIsKeptBeforeItIsReplaced)
{
    // The list is broken, so adding must first keep it under .bad and then write a fresh list with
    // only the new entry.
    dir.write("dev/macro.config", "{\"MacroInfo\": [ oops");
    EXPECT_EQ(store.AddMacro(), L"macro_1");
    EXPECT_EQ(dir.read("dev/macro.config.bad"), "{\"MacroInfo\": [ oops");
    EXPECT_EQ(ElementCount(Member(listFile(), "MacroInfo")), 1u);
}

TEST_F(MacroStoreTest, AnImportIsNamedByItsTitleThenByNumbersAndCopiedUnchanged)
{
    // The import's title Fire clashes with fire when case is ignored, so the imports fall back to
    // the names 2 and then 3.
    writeList({{"a", "fire"}});
    // Comments and LF line ends: the copy must be the file itself, not a rewrite of it.
    const std::string bytes = "// mine\n" + macroFile("old_id");
    dir.write("Fire.mac", bytes);
    struct Step {
        std::wstring want;
    };
    // Importing the same file twice must give two entries with different names and different ids.
    for (const Step& s : {Step{L"2"}, Step{L"3"}}) {
        std::wstring name;
        ASSERT_EQ(store.AddMacroFromFile(dir.wide("Fire.mac"), &name), ImportProblem::Ok);
        EXPECT_EQ(name, s.want);
        const MacroEntry& added = store.list().back();
        EXPECT_EQ(added.name, s.want);
        // An imported copy gets a fresh id rather than the Guid written inside the file, so a
        // second import of the same file cannot overwrite the first.
        EXPECT_NE(added.id, "old_id");
        // The copy matches byte for byte, leading comment and LF line ends included.
        EXPECT_EQ(dir.read("dev/" + added.id + ".mac"), bytes);
        // The copied file, comment and all, still loads as one event.
        EXPECT_EQ(store.LoadEvents(added.id).size(), 1u);
    }
    EXPECT_EQ(store.names(), (std::vector<std::wstring>{L"fire", L"2", L"3"}));
    EXPECT_NE(store.list()[1].id, store.list()[2].id);

    std::wstring name;
    dir.write("Fresh.mac", bytes);
    ASSERT_EQ(store.AddMacroFromFile(dir.wide("Fresh.mac"), &name), ImportProblem::Ok);
    // Fresh clashes with no name, so the title itself is used.
    EXPECT_EQ(name, L"Fresh") << "a free title is taken as it is";
}

TEST_F(MacroStoreTest, HostileImportFilesAreRefusedAndNothingIsCreated)
{
    writeList({{"a", "one"}});
    // A folder whose name ends in .mac: it exists but is no file to read.
    fs::create_directories(dir / "folder.mac");
    // The padding alone reaches kMaxJsonFileBytes, so the file is over the size limit before any
    // parsing.
    dir.write("huge.mac", "{\"Events\":[" + std::string(kMaxJsonFileBytes, ' ') + "]}");
    dir.write("empty.mac", "");
    dir.write("text.mac", "not json at all");
    dir.write("array.mac", "[{\"Events\":[]}]");
    dir.write("noevents.mac", "{\"Guid\":\"x\"}");
    dir.write("eventsobject.mac", "{\"Events\":{\"0\":1}}");
    // 200 nested arrays inside Events are refused as NotAMacro.
    dir.write("deep.mac", "{\"Events\":[" + std::string(200, '[') + std::string(200, ']') + "]}");
    // Longer than the device plays: one event past it, and the 19,600 events of a 1 MB file.
    auto events = [](size_t n) {
        std::string text = "{\"Events\":[";
        for (size_t i = 0; i < n; ++i)
            text += std::string(i ? "," : "") + R"({"Action":"down","Button":4,"Delay":"10","Type":1})";
        return text + "]}";
    };
    // One event past kMaxEventsPerMacro is refused rather than cut short.
    dir.write("sixtyone.mac", events(size_t(kMaxEventsPerMacro) + 1));
    // Button 300, button -1 and type 256 do not fit their byte, so each file is refused as
    // NotAMacro.
    dir.write("button300.mac", R"({"Events":[{"Action":"down","Button":300,"Delay":"10","Type":1}]})");
    dir.write("buttonminus.mac", R"({"Events":[{"Action":"down","Button":-1,"Delay":"10","Type":1}]})");
    dir.write("type256.mac", R"({"Events":[{"Action":"down","Button":4,"Delay":"10","Type":256}]})");
    dir.write("long.mac", events(19600));
    // A link to /dev/zero and a FIFO are not regular files, and both must be refused as
    // Unreadable.
    fs::create_symlink("/dev/zero", dir.path() / "zero.mac");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.mac").c_str(), 0600), 0);
    struct Case {
        const char* file;
        ImportProblem want;
    };
    const Case cases[] = {
        {"missing.mac", ImportProblem::Unreadable},
        {"folder.mac", ImportProblem::Unreadable},
        {"huge.mac", ImportProblem::TooLarge},
        {"empty.mac", ImportProblem::NotAMacro},
        {"text.mac", ImportProblem::NotAMacro},
        {"array.mac", ImportProblem::NotAMacro},
        {"noevents.mac", ImportProblem::NotAMacro},
        {"eventsobject.mac", ImportProblem::NotAMacro},
        {"deep.mac", ImportProblem::NotAMacro},
        {"sixtyone.mac", ImportProblem::TooManyEvents},
        {"button300.mac", ImportProblem::NotAMacro},
        {"buttonminus.mac", ImportProblem::NotAMacro},
        {"type256.mac", ImportProblem::NotAMacro},
        {"long.mac", ImportProblem::TooManyEvents},
        {"zero.mac", ImportProblem::Unreadable},
        {"fifo.mac", ImportProblem::Unreadable},
    };
    // Snapshots taken after every bad file exists, so any change during the imports shows.
    const std::string list = dir.read("dev/macro.config");
    const auto files = filesBelow(dir.path());
    for (const Case& c : cases) {
        std::wstring name;
        EXPECT_EQ(store.AddMacroFromFile(dir.wide(c.file), &name), c.want) << c.file;
        // On every refusal the out-name stays empty.
        EXPECT_TRUE(name.empty()) << c.file;
    }
    EXPECT_EQ(dir.read("dev/macro.config"), list);
    EXPECT_EQ(filesBelow(dir.path()), files);
    EXPECT_EQ(store.list().size(), 1u);
}

TEST_F(MacroStoreTest, RenameRefusesBlankAndTakenNamesAndTheOwnUnchanged)
{
    // The third name is the UTF-8 form of Ärger, used to check case folding beyond ASCII.
    writeList({{"a", "macro_1"}, {"b", "Macro_2"}, {"c", "\xC3\x84rger"}});
    struct Case {
        int index;
        std::wstring name;
        RenameResult want;
    };
    // Blank includes whitespace only; spaces around a name are trimmed before comparing; index 0
    // keeping its own exact name counts as Duplicate; 3 and -1 are out of range.
    const Case cases[] = {
        {0, L"", RenameResult::Blank},
        {0, L"  \t ", RenameResult::Blank},
        {0, L"macro_1", RenameResult::Duplicate},
        {0, L"macro_2", RenameResult::Duplicate},
        {0, L" macro_2 ", RenameResult::Duplicate},
        {0, L"\u00E4RGER", RenameResult::Duplicate}, // case beyond ASCII
        {3, L"fresh", RenameResult::NoSuchMacro},
        {-1, L"fresh", RenameResult::NoSuchMacro},
    };
    // Snapshot of the list, to prove that a refused rename writes nothing.
    const std::string before = dir.read("dev/macro.config");
    for (const Case& c : cases)
        EXPECT_EQ(store.RenameMacro(c.index, c.name), c.want) << c.index << " " << WideToUtf8(c.name);
    EXPECT_EQ(dir.read("dev/macro.config"), before) << "a refused rename writes nothing";

    // Surrounding spaces are trimmed before the name is stored.
    EXPECT_EQ(store.RenameMacro(1, L"  Sch\u00FCsse "), RenameResult::Renamed);
    EXPECT_EQ(store.names()[1], L"Sch\u00FCsse");
    // The list file holds the new name as UTF-8 and keeps the entry's Guid.
    EXPECT_EQ(ReadString(Member(Element(Member(listFile(), "MacroInfo"), 1), "MacroName")), "Sch\xC3\xBC" "sse");
    EXPECT_EQ(ReadString(Member(Element(Member(listFile(), "MacroInfo"), 1), "Guid")), "b");

    // The macro's own name in other letter case is a rename, not a duplicate.
    EXPECT_EQ(store.RenameMacro(0, L"MACRO_1"), RenameResult::Renamed);
    EXPECT_EQ(store.names()[0], L"MACRO_1");
    // Index 2's own name in other letter case, beyond ASCII, is also a rename.
    EXPECT_EQ(store.RenameMacro(2, L"ÄRGER"), RenameResult::Renamed);
    EXPECT_EQ(store.names()[2], L"ÄRGER");
}

TEST_F(MacroStoreTest, DeleteRemovesTheFileAndTheEntryAndLaterOnesMoveDown)
{
    writeList({{"a", "one"}, {"b", "two"}, {"c", "three"}});
    for (const char* id : {"a", "b", "c"})
        dir.write(std::string("dev/") + id + ".mac", macroFile(id));
    // Indexes past the end or below zero delete nothing and return false.
    EXPECT_FALSE(store.DeleteMacro(3));
    EXPECT_FALSE(store.DeleteMacro(-1));
    ASSERT_TRUE(store.DeleteMacro(1));
    EXPECT_FALSE(dir.exists("dev/b.mac"));
    EXPECT_TRUE(dir.exists("dev/a.mac"));
    EXPECT_TRUE(dir.exists("dev/c.mac"));
    EXPECT_EQ(store.names(), (std::vector<std::wstring>{L"one", L"three"}));
    const Json::Value info = Member(listFile(), "MacroInfo");
    ASSERT_EQ(ElementCount(info), 2u);
    // Entry c moves from index 2 to 1 in the written list as well.
    EXPECT_EQ(ReadString(Member(Element(info, 1), "Guid")), "c");
}

TEST_F(MacroStoreTest, AFileTwoEntriesNameStaysUntilTheLastOfThemGoes)
{
    writeList({{"same", "one"}, {"same", "two"}});
    dir.write("dev/same.mac", macroFile("same"));
    // Another entry still names same.mac, so the first delete keeps the file.
    ASSERT_TRUE(store.DeleteMacro(0));
    EXPECT_TRUE(dir.exists("dev/same.mac"));
    // The entry left behind can still read its events.
    EXPECT_EQ(store.LoadEvents(store.list()[0].id).size(), 1u);
    ASSERT_TRUE(store.DeleteMacro(0));
    // With no entry naming it any more, the file is removed.
    EXPECT_FALSE(dir.exists("dev/same.mac"));
}

TEST_F(MacroStoreTest, AnIdFromTheListNeverReachesOutsideTheFolder)
{
    // Each id, taken as a path, would name a file beside the device folder.
    dir.write("x.mac", macroFile("x"));
    // An absolute path to a file beside dev/, used as one of the ids.
    const std::string outside = WideToUtf8(FromFsPath(dir / "x"));
    // Parent steps with either separator, an absolute path, a drive-relative form, an embedded
    // NUL, a bare .. and the empty id.
    const std::string ids[] = {"../x", "..\\x", "dev/../../x", outside, "c:x", std::string("x\0y", 3), "..", ""};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        // The list is rewritten each round, with the hostile id at index 0 and a valid entry after
        // it.
        writeList({{id, "hostile"}, {"ok", "fine"}});
        dir.write("dev/ok.mac", macroFile("ok"));
        // Loading, saving and exporting through the hostile id all fail, and export creates no
        // file.
        EXPECT_TRUE(store.LoadEvents(id).empty());
        EXPECT_FALSE(store.SaveEvents(id, L"hostile", {MacroEvent{}}));
        EXPECT_FALSE(store.ExportMacro(0, dir.wide("exported.mac")));
        EXPECT_FALSE(dir.exists("exported.mac"));
        // Deleting still removes the list entry, but removes no file outside the folder.
        EXPECT_TRUE(store.DeleteMacro(0)) << "the entry goes";
        EXPECT_EQ(store.names(), std::vector<std::wstring>{L"fine"});
        EXPECT_EQ(dir.read("x.mac"), macroFile("x")) << "the file outside is untouched";
        EXPECT_TRUE(dir.exists("dev/ok.mac"));
    }
    // After every id has been tried, only these entries exist anywhere below the test folder.
    EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"dev", "dev/macro.config", "dev/ok.mac", "x.mac"}));
}

TEST_F(MacroStoreTest, SavedEventsReadBackAndTheFileHoldsItsMembers)
{
    // Aggregate order is action, button, type, delay; 65535 is the largest delay the device form
    // holds.
    const std::vector<MacroEvent> events = {
        {"down", 0x04, 10, 35}, {"up", 0x04, 10, 0}, {"down", 0x02, 9, 65535}, {"down", 12, 4, 5}, {"up", 0x01, 1, 250},
    };
    // The id is used as the file name, giving dev/<id>.mac.
    ASSERT_TRUE(store.SaveEvents("2024_03_05_09_07_01_042", L"Gr\u00F6\u00DFe", events));
    EXPECT_EQ(store.LoadEvents("2024_03_05_09_07_01_042"), events);

    const Json::Value file = ReadJsonFile(dir.wide("dev/2024_03_05_09_07_01_042.mac"));
    // The saved file holds exactly these four members and nothing else.
    EXPECT_EQ(file.getMemberNames(), (std::vector<std::string>{"Events", "Guid", "MacroName", "Version"}));
    EXPECT_EQ(ReadString(Member(file, "Guid")), "2024_03_05_09_07_01_042");
    EXPECT_EQ(ReadString(Member(file, "MacroName")), "Gr\xC3\xB6\xC3\x9F" "e");
    EXPECT_EQ(Member(file, "Version"), Json::Value(64));
    const Json::Value& first = Element(Member(file, "Events"), 0);
    // The delay is written as a JSON string while Button and Type stay numbers.
    EXPECT_EQ(Member(first, "Delay"), Json::Value("35")) << "the delay is text";
    EXPECT_EQ(Member(first, "Action"), Json::Value("down"));
    EXPECT_EQ(Member(first, "Button"), Json::Value(4));
    EXPECT_EQ(Member(first, "Type"), Json::Value(10));
}

TEST_F(MacroStoreTest, SavingKeepsAtMostSixtyEvents)
{
    // Delays 0 to 60 mark each event's position, so the one that is dropped can be seen.
    std::vector<MacroEvent> events(kMaxEventsPerMacro + 1);
    for (int i = 0; i < int(events.size()); ++i)
        events[size_t(i)].delay = i;
    ASSERT_TRUE(store.SaveEvents("m", L"long", events));
    const std::vector<MacroEvent> back = store.LoadEvents("m");
    ASSERT_EQ(back.size(), size_t(kMaxEventsPerMacro));
    // Saving keeps the first kMaxEventsPerMacro; the event with delay 60 is the one lost.
    EXPECT_EQ(back.back().delay, kMaxEventsPerMacro - 1) << "the last ones are dropped";

    // A file made longer by hand shows what the device can play, not thousands of rows.
    std::string text = "{\"Events\":[";
    for (int i = 0; i < 5000; ++i)
        text += std::string(i ? "," : "") + "{\"Delay\":\"" + std::to_string(i) + "\"}";
    dir.write("dev/byhand.mac", text + "]}");
    // Loading cuts such a file to kMaxEventsPerMacro rather than refusing it as an import would.
    const std::vector<MacroEvent> shown = store.LoadEvents("byhand");
    ASSERT_EQ(shown.size(), size_t(kMaxEventsPerMacro));
    EXPECT_EQ(shown.back().delay, kMaxEventsPerMacro - 1);
}

TEST_F(MacroStoreTest, LoadEventsOfAnUnreadableFileIsEmpty)
{
    dir.write("dev/broken.mac", "{\"Events\": [");
    dir.write("dev/noarray.mac", "{\"Events\": 3}");
    for (const char* id : {"missing", "broken", "noarray"})
        EXPECT_TRUE(store.LoadEvents(id).empty()) << id;
}

TEST_F(MacroStoreTest, ExportIsAByteCopy)
{
    writeList({{"a", "one"}, {"b", "never saved"}});
    // A leading comment and trailing CRLF lines must survive, since the export copies bytes and
    // does not rewrite them.
    const std::string bytes = "/* kept */\n" + macroFile("a") + "\r\n\r\n";
    dir.write("dev/a.mac", bytes);
    ASSERT_TRUE(store.ExportMacro(0, dir.wide("out.mac")));
    EXPECT_EQ(dir.read("out.mac"), bytes);
    // Over an older export as well.
    dir.write("out2.mac", "older and longer than the macro file itself, by quite a few bytes ....................................................");
    ASSERT_TRUE(store.ExportMacro(0, dir.wide("out2.mac")));
    EXPECT_EQ(dir.read("out2.mac"), bytes);

    // Entry b has no file, so the export fails and creates nothing; index 2 is out of range.
    EXPECT_FALSE(store.ExportMacro(1, dir.wide("none.mac")));
    EXPECT_FALSE(dir.exists("none.mac"));
    EXPECT_FALSE(store.ExportMacro(2, dir.wide("none.mac")));
}

TEST(MacroEvent, DelayReadsAsTheDeviceReadsIt)
{
    struct Case {
        const char* json;
        int want;
    };
    // Numbers and strings read alike, values above 65535 are held at 65535, leading digits count
    // ("12ab" gives 12), text without digits, negatives, null and arrays give 0, 12.9 gives 12 and
    // true gives 1.
    const Case cases[] = {
        {"\"35\"", 35},      {"250", 250},     {"\"250\"", 250},  {"65535", 65535}, {"65536", 65535},
        {"\"70000\"", 65535}, {"99999999999", 65535}, {"\"12ab\"", 12}, {"\"ab\"", 0},   {"\"\"", 0},
        {"-5", 0},           {"\"-5\"", 0},    {"12.9", 12},      {"null", 0},      {"[1]", 0},
        {"true", 1},
    };
    for (const Case& c : cases) {
        const Json::Value v = ParseJsonText(std::string("{\"Action\":\"down\",\"Button\":1,\"Type\":1,\"Delay\":") + c.json + "}");
        ASSERT_TRUE(v.isObject()) << c.json;
        const MacroEvent e = MacroEvent::fromJson(v);
        EXPECT_EQ(e.delay, c.want) << c.json;
        // The device form holds the delay low byte first, so it has to match the model's delay
        // value.
        const auto bytes = encodeMacroEvent(v);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, c.want) << c.json << ": what is shown is what the device is sent";
    }
}

TEST(MacroEvent, BecomesTheDeviceFormThroughItsJson)
{
    struct Case {
        const char* json;
        std::array<uint8_t, 4> want;
    };
    // Bytes are delay low, delay high, type with 0x80 added for down, then button: 300 is 0x012C,
    // down type 10 is 0x8A, "UP" counts as up, button 300 is held at 0xFF, and wrong member types
    // give zeros.
    const Case cases[] = {
        {R"({"Action":"down","Button":4,"Type":10,"Delay":"35"})", {0x23, 0x00, 0x8A, 0x04}},
        {R"({"Action":"up","Button":4,"Type":10,"Delay":"300"})", {0x2C, 0x01, 0x0A, 0x04}},
        {R"({"Action":"down","Button":12,"Type":5,"Delay":0})", {0x00, 0x00, 0x85, 0x0C}},
        {R"({"Action":"UP","Button":2,"Type":1,"Delay":"1"})", {0x01, 0x00, 0x01, 0x02}},
        {R"({"Action":"down","Button":300,"Type":4,"Delay":"65535"})", {0xFF, 0xFF, 0x84, 0xFF}},
        {R"({"Action":7,"Button":"x","Type":"y"})", {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        const Json::Value v = ParseJsonText(c.json);
        const MacroEvent e = MacroEvent::fromJson(v);
        // The event is converted to the model and back to JSON, and must still encode to the
        // expected bytes.
        EXPECT_EQ(encodeMacroEvent(e.toJson()), c.want) << c.json;
        EXPECT_EQ(encodeMacroEvent(e.toJson()), encodeMacroEvent(v)) << c.json << ": the model loses nothing the device uses";
        // The round trip from JSON to the model and back to JSON is stable.
        EXPECT_EQ(MacroEvent::fromJson(e.toJson()), e) << c.json;
    }
    EXPECT_EQ(MacroEvent::fromJson(ParseJsonText(cases[0].json)), (MacroEvent{"down", 4, 10, 35}));
}

// Makes a key at position at whose current action is type, p1, p2, with a factory action of type
// 0x20 and code 0x04 plus the position.
KeyEntry key(uint16_t at, uint8_t type, uint8_t p1, uint8_t p2 = 0)
{
    // The factory action is a distinct plain key, so a fall-back shows.
    return {{at, type, p1, p2, 0}, {at, 0x20, 0, uint8_t(0x04 + at), 0}};
}

TEST(MacroKeys, DeletingAMacroMovesLaterOnesDownAndItsKeysToTheirDefault)
{
    // Macros 0, 1, 2; macro 1 is deleted.
    std::vector<KeyEntry> keys = {
        key(0, 0x70, 1, 0), // plays the deleted macro
        key(1, 0x71, 2, 3), // plays macro 2, three times
        key(2, 0x70, 0, 1), // an earlier macro
        key(3, 0x20, 2, 4), // not a macro: param1 is a modifier
        key(4, 0x72, 2, 0), // a gun, not a macro
        key(5, 0x71, 1, 9),
    };
    // Key 0 plays macro 1 with type 0x70, so the list refers to the macro being deleted.
    ASSERT_TRUE(keysPlayMacro(keys, 1));
    ASSERT_TRUE(dropMacroFromKeys(keys, 1));
    struct Want {
        uint8_t type, p1, p2;
    };
    // Keys 0 and 5 played macro 1 and fall back to their factory key; key 1 goes from macro 2 to 1
    // and keeps its count of 3; types 0x20 and 0x72 are left alone.
    const Want want[] = {{0x20, 0, 0x04}, {0x71, 1, 3}, {0x70, 0, 1}, {0x20, 2, 4}, {0x72, 2, 0}, {0x20, 0, 0x09}};
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].current.type, want[i].type);
        EXPECT_EQ(keys[i].current.param1, want[i].p1);
        EXPECT_EQ(keys[i].current.param2, want[i].p2);
        EXPECT_EQ(keys[i].current.keyIndex, i) << "a key keeps its place";
    }
    // Macro numbers have shifted down, so no key refers to macro 2 any more.
    EXPECT_FALSE(keysPlayMacro(keys, 2)) << "nothing plays the last number any more";
}

TEST(MacroKeys, AListWithoutTheMacroOrALaterOneIsUnchanged)
{
    const std::vector<KeyEntry> keys = {key(0, 0x70, 0), key(1, 0x20, 5, 0), key(2, 0x72, 3)};
    // Only key 0 plays a macro, and it plays number 0, so for each of these numbers nothing refers
    // to the macro or to a later one.
    for (int d : {1, 3, 5, -1, 300}) {
        std::vector<KeyEntry> copy = keys;
        EXPECT_FALSE(keysPlayMacro(copy, d)) << d;
        EXPECT_FALSE(dropMacroFromKeys(copy, d)) << d;
        EXPECT_EQ(copy, keys) << d;
    }
}

} // namespace
} // namespace q9::editors
