// A simulated X-Rite library for the tests: the i1Pro ("I1_"), i1Pro 3 ("I1PRO3_") and
// i1Studio ("I1STUDIO_") routine sets, each answering from its own script. Tests reach a
// script through simsdk_script, found with dlsym in the same loaded library.
#include <cstdint>
#include <cstring>
#include <string>

#include "simsdk/simScript.h"

// Simulates three instrument libraries from three static scripts, which hold the options, readings
// and device flags that the routines answer from. One macro writes the two i1Pro sets on top of
// the shared helpers getDevices, getText and reading. The i1Studio set takes no device handle and
// has extra state: a single error handler, which studioCall informs of failures, and a buffer for
// the last option text. Fetching a script does not reset it, so what one case leaves behind is
// still there for the next.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

simsdk::Script gI1;
simsdk::Script gI1Pro3;
simsdk::Script gStudio;

int gDevice = 1;
// Static because getDevices hands the array itself to the caller, who can go on using it after the
// call and has nothing to free.
void* gDevices[1] = {&gDevice};

// A missing instrument is not an error: the result is 0 and the count is 0. The list pointer is
// set in each case, so callers have to go by the count.
int32_t getDevices(simsdk::Script& s, const char* routine, void*** devices, int32_t* count)
{
    const int32_t result = s.call(routine);
    *devices = gDevices;
    *count = result == 0 && s.present ? 1 : 0;
    return result;
}

// On entry *length is the buffer's capacity, and on return the length of the text without its
// terminator. The text is delivered even when the result is a failure, and an unknown key gives an
// empty text.
int32_t getText(simsdk::Script& s, const char* routine, const char* key, char* buffer, uint32_t* length)
{
    const int32_t result = s.call(std::string(routine) + " " + key);
    const std::string* text = s.text(key);
    const std::string answer = text ? *text : std::string();
    if (buffer && length && *length > 0) {
        // Copies as much as fits; an answer that does not fit is left unterminated, as a
        // careless library would, so that the callers' bounds are tested.
        const size_t n = answer.size() < *length ? answer.size() + 1 : *length;
        // For a 5-character answer a capacity of 8 copies 6 bytes, terminator included. A capacity
        // of 5 copies 5 bytes without one, and a capacity of 3 copies 3 and still reports 5, so
        // the reported length can exceed the buffer.
        std::memcpy(buffer, answer.c_str(), n);
        *length = uint32_t(answer.size());
    }
    return result;
}

// Writes three floats. The next reading is taken only after a successful call, so a failure uses
// none up and leaves values alone.
int32_t reading(simsdk::Script& s, const char* routine, float* values)
{
    const int32_t result = s.call(routine);
    if (result == 0) {
        const simsdk::Reading r = s.nextReading();
        values[0] = r.v[0];
        values[1] = r.v[1];
        values[2] = r.v[2];
    }
    return result;
}

// Owns the text that I1STUDIO_GetOption returns, so that the pointer outlives the call.
std::string gStudioAnswer;
void (*gStudioHandler)(int32_t, const char*, const char*, void*) = nullptr;
void* gStudioObject = nullptr;

// Used for the i1Studio routines that report failures with the "LastErrorText" option as message.
// The handler runs before the result is returned, so the caller's handler has been informed by the
// time it sees the code. Without a handler the result is just returned.
int32_t studioCall(const char* routine)
{
    const int32_t result = gStudio.call(routine);
    if (result && gStudioHandler) {
        const std::string* text = gStudio.text("LastErrorText");
        // A missing message is passed as an empty string, so the handler does not receive a null
        // text.
        gStudioHandler(result, routine, text ? text->c_str() : "", gStudioObject);
    }
    return result;
}

} // namespace

// Gives the live script of a set, or null for an unknown or null name. Unlike a fresh object, it
// still holds earlier settings and log entries.
SIM_EXPORT simsdk::Script* simsdk_script(const char* set)
{
    const std::string name = set ? set : "";
    if (name == "I1")
        return &gI1;
    if (name == "I1PRO3")
        return &gI1Pro3;
    if (name == "I1STUDIO")
        return &gStudio;
    return nullptr;
}

// The i1Pro and i1Pro 3 routine sets, alike but for their prefix and script.
#define SIM_I1_SET(P, S)                                                                                               \
    SIM_EXPORT int32_t P##GetDevices(void*** devices, int32_t* count)                                                  \
    {                                                                                                                  \
        return getDevices(S, #P "GetDevices", devices, count);                                                         \
    }                                                                                                                  \
    SIM_EXPORT int32_t P##OpenDevice(void*) { return S.call(#P "OpenDevice"); }                                        \
    SIM_EXPORT int32_t P##CloseDevice(void*) { return S.call(#P "CloseDevice"); }                                      \
    SIM_EXPORT int32_t P##SetOption(void*, const char* key, const char* value)                                         \
    {                                                                                                                  \
        const int32_t result = S.call(#P "SetOption");                                                                 \
        return result ? result : S.setOption(key, value);                                                              \
    }                                                                                                                  \
    SIM_EXPORT int32_t P##GetOption(void*, const char* key, char* buffer, uint32_t* length)                            \
    {                                                                                                                  \
        return getText(S, #P "GetOption", key, buffer, length);                                                        \
    }                                                                                                                  \
    SIM_EXPORT int32_t P##SetGlobalOption(const char* key, const char* value)                                          \
    {                                                                                                                  \
        S.call(std::string(#P "SetGlobalOption ") + key + "=" + value);                                                \
        return 0;                                                                                                      \
    }                                                                                                                  \
    SIM_EXPORT int32_t P##GetGlobalOption(const char* key, char* buffer, uint32_t* length)                             \
    {                                                                                                                  \
        return getText(S, #P "GetGlobalOption", key, buffer, length);                                                  \
    }                                                                                                                  \
    SIM_EXPORT const char* P##GetGlobalOptionD(const char* key)                                                        \
    {                                                                                                                  \
        S.call(std::string(#P "GetGlobalOptionD ") + key);                                                             \
        const std::string* text = S.text(key);                                                                         \
        return text ? text->c_str() : nullptr;                                                                         \
    }                                                                                                                  \
    SIM_EXPORT int32_t P##Calibrate(void*) { return S.call(#P "Calibrate"); }                                          \
    SIM_EXPORT int32_t P##TriggerMeasurement(void*) { return S.call(#P "TriggerMeasurement"); }                        \
    SIM_EXPORT int32_t P##GetNumberOfAvailableSamples(void*)                                                           \
    {                                                                                                                  \
        S.call(#P "GetNumberOfAvailableSamples");                                                                      \
        return S.samples;                                                                                              \
    }                                                                                                                  \
    SIM_EXPORT int32_t P##GetTriStimulus(void*, float* values, int32_t)                                                \
    {                                                                                                                  \
        return reading(S, #P "GetTriStimulus", values);                                                                \
    }                                                                                                                  \
    SIM_EXPORT int32_t P##GetButtonStatusD(void*)                                                                      \
    {                                                                                                                  \
        S.call(#P "GetButtonStatusD");                                                                                 \
        return S.button;                                                                                               \
    }

// The prefix is pasted into the function names and into the logged text, so I1_Calibrate logs
// "I1_Calibrate" in gI1 and I1PRO3_Calibrate its own name in gI1Pro3. Device and global options
// read the same script texts. The sample count and button status are returned directly, whatever
// the script answers, and P##SetGlobalOption returns 0 each time without storing the value.
SIM_I1_SET(I1_, gI1)
SIM_I1_SET(I1PRO3_, gI1Pro3)

SIM_EXPORT int32_t I1STUDIO_AddErrorHandler(void (*handler)(int32_t, const char*, const char*, void*), void* object)
{
    // One handler is held: a second registration replaces the first, and a null handler switches
    // reporting off. It is stored even when this call answers a failure, and the object is passed
    // back unchanged, so it must stay valid as long as the handler is set.
    gStudioHandler = handler;
    gStudioObject = object;
    return gStudio.call("I1STUDIO_AddErrorHandler");
}

// The returned pointer is good until the next successful lookup overwrites the buffer; a caller
// that needs two options must copy the first. An unknown key gives null and leaves the buffer
// alone.
SIM_EXPORT const char* I1STUDIO_GetOption(const char* key)
{
    gStudio.call(std::string("I1STUDIO_GetOption ") + key);
    const std::string* text = gStudio.text(key);
    if (!text)
        return nullptr;
    gStudioAnswer = *text;
    return gStudioAnswer.c_str();
}

// A failure from the script reaches the error handler, but one from setOption is only returned.
SIM_EXPORT int32_t I1STUDIO_SetOption(const char* key, const char* value)
{
    const int32_t result = studioCall("I1STUDIO_SetOption");
    return result ? result : gStudio.setOption(key, value);
}

// Calls the script directly, so the error handler stays silent here. 0 means connected, 2 that no
// instrument is present, and a queued result overrides both.
SIM_EXPORT int32_t I1STUDIO_IsConnected()
{
    const int32_t result = gStudio.call("I1STUDIO_IsConnected");
    return result ? result : (gStudio.present ? 0 : 2);
}

SIM_EXPORT int32_t I1STUDIO_Calibrate() { return studioCall("I1STUDIO_Calibrate"); }
SIM_EXPORT int32_t I1STUDIO_TriggerMeasurement() { return studioCall("I1STUDIO_TriggerMeasurement"); }

// Goes through reading and not studioCall, because values must be filled on success; the handler
// is therefore called here, with an empty message in place of "LastErrorText".
SIM_EXPORT int32_t I1STUDIO_GetTriStimulus(float* values, int32_t)
{
    const int32_t result = reading(gStudio, "I1STUDIO_GetTriStimulus", values);
    if (result && gStudioHandler)
        gStudioHandler(result, "I1STUDIO_GetTriStimulus", "", gStudioObject);
    return result;
}

// Returns the button state itself, so a queued result is not passed on.
SIM_EXPORT int32_t I1STUDIO_ButtonPressed()
{
    gStudio.call("I1STUDIO_ButtonPressed");
    return gStudio.button;
}
