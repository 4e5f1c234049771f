// What the PNG and the Photoshop readers do alike with their file: it is named when the
// reader is made (an empty name throws the reader's exception), opened on demand and closed
// with the reader; closing it when it is not open throws.
#pragma once

#include <cstdio>
#include <string>

template <class Exception>
class ImageFileInput {
public:
    explicit ImageFileInput(const std::string& name) : path(name)
    {
        if (path.empty())
            throw Exception();
    }
    ImageFileInput(const ImageFileInput&) = delete;
    ImageFileInput& operator=(const ImageFileInput&) = delete;
    ~ImageFileInput()
    {
        if (file)
            std::fclose(file);
    }

    // True when the file is open, opened now when it was not.
    bool open()
    {
        if (!file)
            file = std::fopen(path.c_str(), "rb");
        return file != nullptr;
    }
    void close()
    {
        if (!file)
            throw Exception();
        std::fclose(file);
        file = nullptr;
    }

    std::string path;
    FILE* file = nullptr;
};
