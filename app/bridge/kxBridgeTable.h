// The functions the program binds on the page's `window`, how each call is answered,
// and which pages may have them.
#pragma once

#include <string>
#include <vector>

// Property attribute of a bound function: read-only, or replaceable by the page.
enum kxV8PropertyAttribute { V8_PROPERTY_ATTRIBUTE_NONE = 0, V8_PROPERTY_ATTRIBUTE_READONLY = 1 };

struct kxBridgeFunction {
    const char* name;
    kxV8PropertyAttribute attribute;
};

// The bridge functions in binding order.
extern const kxBridgeFunction myFunctions[];
extern const size_t myFunctionsCount;

// Who answers a call.
enum class kxBridgeRoute {
    session,    // the session handler
    shell,      // the shell functions answered at once on the page side
    forward,    // sent to the main program as a message named like the function
    viewBooth,  // viewing-booth functions: forwarded, one of them waits for the outcome
    calibrator, // the calibrator functions answered through the page side's facade
    none        // not handled
};

kxBridgeRoute kxBridgeRouteOf(const std::string& name);

// Whether the name is one of the widgets' data-return functions: a widget kind
// ("profiles", "colors", "papers", "whitePoint", "displays") followed by "Widget_" or
// "ListWidget_"; case-sensitive.
bool isWidgetFunction(const std::string& name);

// What the page receives from a calibrator function answered on the page side.
enum class kxBridgeAnswer { none, boolean, string, stringArray };
kxBridgeAnswer kxCalibratorAnswerOf(const std::string& name);

// The version the page reads from `clientVersion`.
extern const char* const kxClientVersion;

// Pages that may have the bridge: pages of the session's server or of a saved server
// (compared as scheme, host and port), and the program's own resource pages
// ("file://" addresses inside the resources folder).
struct kxBridgeOrigins {
    std::string sessionOrigin;             // kxUrlOrigin form, empty when none
    std::vector<std::string> savedOrigins; // kxUrlOrigin forms
    std::string resourcesFolder;           // absolute folder path
};
bool kxIsBridgeOrigin(const std::string& url, const kxBridgeOrigins& allowed);
// The origin of a saved server entry: the entry itself, or "http://" + entry when it
// names no protocol; empty when it names no http or https server.
std::string kxSavedServerOrigin(const std::string& entry);
