// The tags of widget requests and the routes of their answers.
#include "app/kxWidgetAnswers.h"

#include <cctype>
#include <cstdlib>

namespace {

// Digits, signs and the empty text are refused. The characters are taken as unsigned because
// isalpha is undefined for negative values.
bool allLetters(const std::string& s)
{
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!std::isalpha(c))
            return false;
    return true;
}

bool isRequestNumber(const std::string& s)
{
    // Nine digits reach at most 999999999, which fits an int, so atoi in isCurrent cannot
    // overflow.
    if (s.empty() || s.size() > 9)
        return false;
    for (unsigned char c : s)
        if (!std::isdigit(c))
            return false;
    return true;
}

} // namespace

std::string kxWidgetRequests::nextTag(const std::string& widgetName)
{
    // The atomic increment gives two threads different numbers, and the first tag ends in 1.
    return widgetName + ":" + std::to_string(++mLatest);
}

bool kxWidgetRequests::isCurrent(const std::string& number) const
{
    if (number.empty())
        return true;
    // With 7 as the latest number, "7" is taken, while "6" and malformed text such as "7x" are
    // refused.
    return isRequestNumber(number) && std::atoi(number.c_str()) == mLatest.load();
}

kxWidgetAnswerRoute kxRouteWidgetAnswer(const char* tag, const std::string& fallback)
{
    const std::string text = tag ? std::string(tag) : std::string();
    // Splits at the first colon: "papers:7" gives "papers" and "7", while "a:b:7" leaves "b:7" as
    // the number and so takes the fallback.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return {fallback, {}};
    std::string name = text.substr(0, colon);
    std::string number = text.substr(colon + 1);
    if (!allLetters(name) || !isRequestNumber(number))
        return {fallback, {}};
    return {std::move(name), std::move(number)};
}

std::string kxWidgetAnswerAction(const std::string& command, const std::string& encodedAnswer,
                                 const kxWidgetAnswerRoute& route)
{
    if (route.request.empty())
        return command + "(" + encodedAnswer + ")";
    return command + "(" + encodedAnswer + "," + route.request + ")";
}

std::string kxWidgetAnswerCallback(const std::string& receiver, const std::string& answerVariable,
                                   const std::string& tag)
{
    return "window." + receiver + "(" + answerVariable + ",'" + tag + "')";
}

std::string kxWidgetAnswerNumber(const std::vector<std::string>& args)
{
    // The answer itself is args[0].
    return args.size() >= 2 ? args[1] : std::string();
}
