// Reading the whitespace-separated numbers of the 3-D preview's text files (rotation tables,
// light files, material parameters) without the C locale's say, and bounded by the text.
#pragma once

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

class SHRMTextReader {
public:
    explicit SHRMTextReader(std::string text) : mText(std::move(text)) {}

    // The whole file; false when it cannot be read.
    static bool readFile(const std::string& path, std::string& text)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return false;
        char buffer[65536];
        size_t n;
        text.clear();
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        bool ok = !std::ferror(f);
        std::fclose(f);
        return ok;
    }

    // Up to `count` numbers from the start of the file; fewer where it holds fewer, none
    // when it cannot be read.
    static std::vector<double> readNumbersFromFile(const std::string& path, size_t count)
    {
        std::vector<double> numbers;
        std::string text;
        if (!readFile(path, text))
            return numbers;
        SHRMTextReader reader(std::move(text));
        double value;
        while (numbers.size() < count && reader.readDouble(value))
            numbers.push_back(value);
        return numbers;
    }

    bool readInt(int& value) { return readNumber(value); }
    bool readDouble(double& value) { return readNumber(value); }
    // A word of non-blank characters; false at the end of the text.
    bool readWord(std::string& word)
    {
        skipSpace();
        size_t start = mPos;
        while (mPos < mText.size() && !isSpace(mText[mPos]))
            ++mPos;
        word.assign(mText, start, mPos - start);
        return mPos > start;
    }

private:
    // A number in C-locale form, a leading '+' allowed, after blanks.
    template <class Number>
    bool readNumber(Number& value)
    {
        skipSpace();
        const char* begin = mText.data() + mPos;
        if (mPos < mText.size() && mText[mPos] == '+')
            ++begin;
        auto [end, ec] = std::from_chars(begin, mText.data() + mText.size(), value);
        if (ec != std::errc())
            return false;
        mPos = size_t(end - mText.data());
        return true;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    void skipSpace()
    {
        while (mPos < mText.size() && isSpace(mText[mPos]))
            ++mPos;
    }
    std::string mText;
    size_t mPos = 0;
};
