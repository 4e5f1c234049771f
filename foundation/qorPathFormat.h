// Paths taken apart and put together again: qorPathFormat (a path split into its parts),
// qorFileInfo (a given path with accessors and setters) and qorDir (a folder path ending in "/");
// and what lies at a path.
#pragma once

#include <string>
#include <vector>

class qorDir;

// What lies at a path. Symbolic links are followed; an empty path names nothing.
// Anything at all: file, folder or other.
bool pathExists(const std::string& path);
// A regular file (not a folder).
bool fileExists(const std::string& path);
// A folder.
bool folderExists(const std::string& path);
// Anything this process may read.
bool pathReadable(const std::string& path);

// A local path or URL split into folder, file name, base name, extension and query.
class qorPathFormat {
public:
    qorPathFormat();
    qorPathFormat(const char* path);
    qorPathFormat(const std::string& path);
    virtual ~qorPathFormat() = default;
    qorPathFormat(const qorPathFormat&) = default;
    qorPathFormat& operator=(const qorPathFormat&) = default;

    // Splits the text into all parts; a null text counts as empty.
    void separate(const char* path);
    // Fills mComponents from the full path.
    void breakdown();
    // Replaces every "/" and "\" of the text by the separator.
    static void setSeparation(std::string& text, char separator);
    // With create set, makes every folder of the path (".." resolved) and reports
    // whether the rebuilt path exists; without it, does nothing and returns true.
    bool reformat(bool create);
    bool createPath();
    // Rebuilds every part from the directory part, base name and extension.
    void rebuildPath();

    std::string mDirectory;               // up to and including the last separator; a folder's whole path
    std::string mFullPath;                // the path without its query, "\" turned into "/"
    std::string mFileName;                // empty for a folder path
    std::string mBaseName;                // the file name up to its last "."
    std::string mExtension;               // from the last "." on, dot included
    std::string mQuery;                   // from the last "?" on, "?" included
    std::vector<std::string> mComponents; // filled only while folders are created
};

// A path as it was given, with its parts.
class qorFileInfo : public qorPathFormat {
public:
    qorFileInfo();
    qorFileInfo(const char* path);
    qorFileInfo(const std::string& path);

    std::string absFilePath() const { return mFullPath; }
    qorDir dir() const;
    std::string fileName() const { return mFileName; }
    std::string baseName() const { return mBaseName; }
    std::string extension() const { return mExtension; }
    // "server/" for http and https URLs, "" for file URLs, "localhost/" otherwise.
    std::string hostName() const;
    bool exists() const;
    bool existsAsFile() const;
    void setDir(const std::string& dir);
    void setBaseName(const std::string& baseName);
    void setExtension(const std::string& extension);
    void replaceSpacesInName();

    const std::string& givenPath() const { return mGivenPath; }

private:
    std::string mGivenPath; // exactly as passed to the constructor
};

// A folder path; unless empty it ends in "/" and uses "/" as its only separator.
class qorDir {
public:
    qorDir() = default;
    qorDir(const char* path);
    qorDir(const std::string& path);

    // Appends "/" unless the text is empty or already ends in "/" or "\".
    static void completeFolderPath(std::string& text);
    std::string filePath(const std::string& name) const;
    // Creates the folder (and name below it when given) with every folder on the way.
    bool mkdir(const char* name = nullptr) const;
    bool exists() const;
    // Removes the folder with everything inside; symbolic links are removed, not followed.
    void rmdir() const;
    std::string path() const { return mPath; }

private:
    void assign(const std::string& path);
    std::string mPath;
};
