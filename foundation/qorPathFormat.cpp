// Splitting, rebuilding and creating paths, the folder value class, and what lies at a path.
#include "foundation/qorPathFormat.h"

#include "foundation/folderRoots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

// ---- what lies at a path -----------------------------------------------------------

bool pathExists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

// stat follows symbolic links, so a link to a regular file counts, while a dangling link or a
// folder gives false.
bool fileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folderExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathReadable(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

// ---- qorPathFormat ---------------------------------------------------------------

qorPathFormat::qorPathFormat() = default;

qorPathFormat::qorPathFormat(const char* path) { separate(path); }

qorPathFormat::qorPathFormat(const std::string& path) { separate(path.c_str()); }

// Resets every part, then fills them from the text: "/a/b.tar.gz?x=1" gives directory "/a/", file
// name "b.tar.gz", base name "b.tar", extension ".gz" and query "?x=1". The components are only
// cleared here; breakdown fills them.
void qorPathFormat::separate(const char* path)
{
    mFullPath = path ? path : "";
    mDirectory.clear();
    mFileName.clear();
    mBaseName.clear();
    mExtension.clear();
    mQuery.clear();
    mComponents.clear();

    // Only the last "?" starts the query.
    size_t q = mFullPath.rfind('?');
    if (q != std::string::npos) {
        mQuery = mFullPath.substr(q);
        mFullPath.resize(q);
    }
    std::replace(mFullPath.begin(), mFullPath.end(), '\\', '/');

    std::string probe = mFullPath;
    if (!probe.empty() && probe.back() == '/')
        probe.pop_back();
    // The disk is asked first, so that an existing folder with a dot in its name, such as
    // "/data/v1.2", is not split into a file name and an extension. The same text can therefore
    // separate differently once the folder exists.
    if (folderExists(probe)) {
        mDirectory = mFullPath;
        return;
    }

    // A separator is "/", ":" or a "." followed by "." or "/"; a last component
    // without a dot of its own names a folder.
    size_t afterLastSep = 0;
    bool dotAfterSep = false;
    const size_t n = mFullPath.size();
    // In "../x.txt" both leading dots and the slash count as separators, so the name starts at
    // index 3 and only its own dot marks it as a file.
    for (size_t i = 0; i < n; ++i) {
        char c = mFullPath[i];
        bool sep =
            c == '/' || c == ':' || (c == '.' && i + 1 < n && (mFullPath[i + 1] == '.' || mFullPath[i + 1] == '/'));
        if (sep) {
            afterLastSep = i + 1;
            dotAfterSep = false;
        } else if (c == '.') {
            dotAfterSep = true;
        }
    }
    if (!dotAfterSep) {
        mDirectory = mFullPath;
        return;
    }
    mDirectory = mFullPath.substr(0, afterLastSep);
    mFileName = mFullPath.substr(afterLastSep);
    // The last dot decides: ".profile" has an empty base name and the extension ".profile".
    size_t dot = mFileName.rfind('.');
    if (dot == std::string::npos) {
        mBaseName = mFileName;
    } else {
        mBaseName = mFileName.substr(0, dot);
        mExtension = mFileName.substr(dot);
    }
}

// "/a//b/" becomes "", "a", "b". The empty first component is what gives the leading "/" back when
// reformat joins them.
void qorPathFormat::breakdown()
{
    mComponents.clear();
    std::string current;
    for (size_t i = 0; i < mFullPath.size(); ++i) {
        char c = mFullPath[i];
        if (c == '/' || c == '\\') {
            // An absolute path starts with an empty component; doubled separators add none.
            if (!current.empty() || i == 0)
                mComponents.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        mComponents.push_back(current);
}

void qorPathFormat::setSeparation(std::string& text, char separator)
{
    for (char& c : text)
        if (c == '/' || c == '\\')
            c = separator;
}

bool qorPathFormat::reformat(bool create)
{
    if (!create)
        return true;

    breakdown();
    // breakdown loses a trailing separator, so it is put back on the last component. For "/" alone
    // the single empty component becomes "/", which keeps the path from vanishing in the join.
    if (!mFullPath.empty() && (mFullPath.back() == '/' || mFullPath.back() == '\\') && !mComponents.empty() &&
        (mComponents.back().empty() || mComponents.back().back() != '/'))
        mComponents.back() += '/';

    // Resolved on the text alone, without looking at links on disk: "/a/b/../c" becomes "/a/c".
    std::vector<std::string> kept;
    for (const std::string& c : mComponents) {
        if (c == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else {
            kept.push_back(c);
        }
    }

    bool isURL = false;
    if (!kept.empty()) {
        std::string first = kept.front();
        std::transform(first.begin(), first.end(), first.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        isURL = first == "http:" || first == "https:" || first == "ftp:" || first == "ftps:" || first == "file:";
    }

    // Every component is made a folder, the last one included.
    std::string joined;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            joined += (isURL && i == 1) ? "//" : "/";
        joined += kept[i];
    }
    makeFolders(joined);

    // Separated again only after the folders are made, so that a new folder with a dot in its name
    // is found on disk and taken as a directory. The result is judged by what then lies at the
    // path.
    separate(joined.c_str());
    return pathExists(mFullPath);
}

bool qorPathFormat::createPath() { return reformat(true); }

// Joins directory, base name and extension, then separates the result to refresh the other parts.
// mFileName is not read, so a change has to go into the base name or the extension.
void qorPathFormat::rebuildPath()
{
    qorDir dir(mDirectory);
    std::string path = dir.filePath(mBaseName) + mExtension;
    separate(path.c_str());
}

// ---- qorFileInfo -----------------------------------------------------------------

qorFileInfo::qorFileInfo() = default;

qorFileInfo::qorFileInfo(const char* path) : qorPathFormat(path), mGivenPath(path ? path : "") {}

qorFileInfo::qorFileInfo(const std::string& path) : qorPathFormat(path), mGivenPath(path) {}

qorDir qorFileInfo::dir() const { return qorDir(mDirectory); }

std::string qorFileInfo::hostName() const
{
    auto hostFrom = [this](size_t start) {
        size_t slash = mFullPath.find('/', start);
        return slash == std::string::npos ? mFullPath.substr(start) : mFullPath.substr(start, slash - start + 1);
    };
    if (mFullPath.rfind("file://", 0) == 0)
        return "";
    if (mFullPath.rfind("http://", 0) == 0)
        return hostFrom(7);
    if (mFullPath.rfind("https://", 0) == 0)
        return hostFrom(8);
    return "localhost/";
}

// The given text is tried too, because separate cuts off a "?" part and turns backslashes, and
// both may be real characters of a file name.
bool qorFileInfo::exists() const { return pathExists(mFullPath) || pathExists(mGivenPath); }

// Goes by the extension, not the file type: separate leaves it empty for a folder it found on
// disk, and a name without a dot gives false as well.
bool qorFileInfo::existsAsFile() const { return pathExists(mFullPath) && !mExtension.empty(); }

void qorFileInfo::setDir(const std::string& dir)
{
    mDirectory = dir;
    rebuildPath();
}

void qorFileInfo::setBaseName(const std::string& baseName)
{
    mBaseName = baseName;
    rebuildPath();
}

// The extension is appended as it stands, so it must bring its own dot: ".txt", not "txt".
void qorFileInfo::setExtension(const std::string& extension)
{
    mExtension = extension;
    rebuildPath();
}

void qorFileInfo::replaceSpacesInName()
{
    std::string escaped;
    for (char c : mBaseName) {
        if (c == ' ')
            escaped += "%20";
        else
            escaped += c;
    }
    if (!escaped.empty()) {
        mBaseName = escaped;
        rebuildPath();
    }
}

// ---- qorDir ----------------------------------------------------------------------

qorDir::qorDir(const char* path) { assign(path ? path : ""); }

qorDir::qorDir(const std::string& path) { assign(path); }

void qorDir::assign(const std::string& path)
{
    std::string text = path;
    if (text.empty())
        return;
    // With the slash added first, a last component such as "v1.2" is read as a folder and not as a
    // file.
    completeFolderPath(text);
    qorPathFormat parts(text);
    text = parts.mDirectory;
    // Needed again when a query was cut off: "/a?x/" leaves "/a".
    completeFolderPath(text);
    mPath = text;
}

// Empty text stays empty; a slash here would turn a bare file name, which has no directory, into a
// path from the root.
void qorDir::completeFolderPath(std::string& text)
{
    if (text.empty() || text.back() == '/' || text.back() == '\\')
        return;
    text += '/';
}

std::string qorDir::filePath(const std::string& name) const
{
    std::string text = mPath;
    completeFolderPath(text);
    text += name;
    return qorPathFormat(text).mFullPath;
}

// A null name makes the folder itself. The doubled slash after mPath does no harm, as breakdown
// folds it.
bool qorDir::mkdir(const char* name) const
{
    std::string text = mPath;
    if (name) {
        text += "/";
        text += name;
    }
    qorPathFormat path(text);
    return path.createPath();
}

bool qorDir::exists() const { return pathExists(mPath); }

void qorDir::rmdir() const
{
    if (!exists())
        return;
    // Without the trailing "/", a symbolic link is removed itself and never followed.
    std::string target = mPath;
    // Stops at one character, so "/" does not shrink to empty text.
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    std::error_code ec;
    // Removes the whole tree. With the error code passed, a file system error does not throw; a
    // caller that must know the outcome can ask exists().
    std::filesystem::remove_all(target, ec);
}
