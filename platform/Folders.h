#pragma once
// Where the program's files are: beside the executable in a build tree, or in share/q9zen beside
// the bin folder of an installation (skin, fonts, default data, updaters, SDK), and in the user's
// folders. Every folder name ends with '/'.
#include <QString>

namespace q9::folders {

QString programFolder();
QString skinFolder();
QString fontFolder();
QString defaultDataFolder();
QString updateFolder();
QString sdkFolder();

// The user's data folder (created when missing): generic data location + the product name.
// Q9ZEN_DATA_DIR overrides it (tests and scripts never touch the real home).
QString userDataFolder();
// The user's private runtime folder: the local socket and the single-instance lock. Only a folder
// of the user's own that no one else may enter is used (a missing one is created so): anyone who
// could enter it could pose as the program. Q9ZEN_RUNTIME_DIR names it; else the desktop's runtime
// folder, else "q9zen-$USER" in the temporary folder, else one in the user's cache folder (when
// another user took that name first). When none is usable, the first is returned and
// runtimeFolderCheck() says why.
QString runtimeFolder();

struct PrivateFolderCheck {
    enum Problem { None, CannotCreate, NotAFolder, NotOwned, OpenToOthers };
    Problem problem = None;
    QString path;
    unsigned owner = 0; // the owner's user id, for NotOwned
    unsigned mode = 0;  // the permission bits, for OpenToOthers
    int error = 0;      // errno, for CannotCreate
    explicit operator bool() const { return problem == None; }
};
// Creates the folder with user-only access when missing; an existing one must be a folder (not a
// link) owned by this user that no one else could write to, and is then made user-only.
PrivateFolderCheck checkPrivateFolder(const QString& path);
PrivateFolderCheck runtimeFolderCheck();
// The folder of the settings store; Q9ZEN_CONFIG_DIR overrides it.
QString configFolder();

constexpr const char* kProductName = "Q9 Zen 1K Gaming Mouse";

} // namespace q9::folders
