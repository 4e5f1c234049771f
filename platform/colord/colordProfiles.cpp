// The display's colord device and its default profile, through the colord layer's bounded
// calls: each step is one of libcolord's asynchronous routines, the next step runs from its
// ready callback on the layer's thread.
#include "platform/colord/colordProfiles.h"

#include <colord.h>

#include <functional>
#include <memory>

#include "platform/colord/colordLayer.h"

namespace colordProfiles {

namespace {

using colordLayer::Call;

// What the steps of one call share; released when the last step lets go of it.
struct Job {
    // Copies of the caller's values: a callback may still hold the job after the caller timed out
    // and left.
    Output output;
    std::string path;
    std::string filename; // the default profile's file, read back
    // These three start null and are owned by the job. Each step stores here what a libcolord
    // routine returned, and the destructor releases as many as the call got to.
    CdDevice* device = nullptr;
    CdProfile* profile = nullptr;
    CdIcc* icc = nullptr;
    ~Job()
    {
        if (device)
            g_object_unref(device);
        if (profile)
            g_object_unref(profile);
        if (icc)
            g_object_unref(icc);
    }
};
using JobPtr = std::shared_ptr<Job>;

// The domain is compared too, as a code means something only within its domain; a null error
// matches nothing.
bool isError(const GError* error, GQuark domain, int code)
{
    return error && error->domain == domain && error->code == code;
}

// Text of an EDID field libcolord read, or empty.
std::string text(const gchar* value) { return value ? std::string(value) : std::string(); }

// An empty string means that the EDID has no such field.
struct EdidNames {
    std::string vendor, model, serial, md5;
};

// An empty or unparsable EDID is no failure: all four names stay empty, and the callers fall back
// to the output's name.
EdidNames edidNames(const std::vector<uint8_t>& edid)
{
    EdidNames names;
    if (edid.empty())
        return names;
    CdEdid* parsed = cd_edid_new();
    GBytes* bytes = g_bytes_new(edid.data(), edid.size());
    GError* error = nullptr;
    if (cd_edid_parse(parsed, bytes, &error)) {
        names.vendor = text(cd_edid_get_vendor_name(parsed));
        names.model = text(cd_edid_get_monitor_name(parsed));
        names.serial = text(cd_edid_get_serial_number(parsed));
        names.md5 = text(cd_edid_get_checksum(parsed));
    }
    // Covers both outcomes, since clearing a null error does nothing.
    g_clear_error(&error);
    g_bytes_unref(bytes);
    g_object_unref(parsed);
    return names;
}

// Connects the job's device, then goes on.
void connectDevice(Call& call, const JobPtr& job, const std::function<void(Call&)>& then)
{
    // A device that was found or created is only a handle to colord's object; its properties, such
    // as the default profile, can be read after this.
    cd_device_connect(job->device, call.cancellable(), colordLayer_onReady,
                      call.next([job, then](Call& call, GObject*, GAsyncResult* result) {
                          GError* error = nullptr;
                          // failed() takes over the error, so the steps free an error themselves
                          // only where they go on in spite of it.
                          if (!cd_device_connect_finish(job->device, result, &error))
                              return call.failed(error);
                          then(call);
                      }));
}

// The device of the output: the one colord names by its XRandR output, else the one of the
// desktop's id for it, else a new one made as the desktop makes it. What the program makes
// colord keeps after the program ends, until colord itself restarts: a device or profile
// made for the session only goes when its maker leaves the bus, and the display's default
// would go with the program.
void withDevice(Call& call, const JobPtr& job, bool create, std::function<void(Call&)> then)
{
    // The chain is: search by output name, create if allowed, search by id if that id is taken,
    // then connect and run then. Any other error ends the call. The result of each search lands in
    // job->device, which the following steps rely on.
    cd_client_find_device_by_property(
        call.client(), CD_DEVICE_METADATA_XRANDR_NAME, job->output.xrandrName.c_str(), call.cancellable(),
        colordLayer_onReady, call.next([job, create, then](Call& call, GObject*, GAsyncResult* result) {
            GError* error = nullptr;
            job->device = cd_client_find_device_by_property_finish(call.client(), result, &error);
            if (job->device) {
                g_clear_error(&error);
                return connectDevice(call, job, then);
            }
            // Only a clear "not found" leads to a new device; after a timeout or a lost bus,
            // creating one could double a device that exists. With create false, as for reading or
            // removing, a missing device ends the call as failed.
            if (!create || !isError(error, CD_CLIENT_ERROR, CD_CLIENT_ERROR_NOT_FOUND))
                return call.failed(error);
            g_clear_error(&error);
            const EdidNames names = edidNames(job->output.edid);
            // The keys are constants and are not freed; the values are copies that the table
            // frees.
            GHashTable* properties = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
            const auto put = [properties](const char* key, const std::string& value) {
                // Fields the EDID lacks are left out instead of being sent as blank properties.
                if (!value.empty())
                    g_hash_table_insert(properties, const_cast<char*>(key), g_strdup(value.c_str()));
            };
            put(CD_DEVICE_PROPERTY_KIND, cd_device_kind_to_string(CD_DEVICE_KIND_DISPLAY));
            put(CD_DEVICE_PROPERTY_MODE, cd_device_mode_to_string(CD_DEVICE_MODE_PHYSICAL));
            put(CD_DEVICE_PROPERTY_COLORSPACE, cd_colorspace_to_string(CD_COLORSPACE_RGB));
            put(CD_DEVICE_PROPERTY_VENDOR, names.vendor);
            // Without a monitor name the output's name stands in: for "HDMI-1" with no EDID the
            // model is "HDMI-1", and vendor and serial are absent.
            put(CD_DEVICE_PROPERTY_MODEL, names.model.empty() ? job->output.xrandrName : names.model);
            put(CD_DEVICE_PROPERTY_SERIAL, names.serial);
            // This is the property the first search looks for, so the next call finds this device
            // without creating one.
            put(CD_DEVICE_METADATA_XRANDR_NAME, job->output.xrandrName);
            put(CD_DEVICE_METADATA_OUTPUT_EDID_MD5, names.md5);
            put(CD_DEVICE_METADATA_OUTPUT_PRIORITY, job->output.primary ? CD_DEVICE_METADATA_OUTPUT_PRIORITY_PRIMARY
                                                                        : CD_DEVICE_METADATA_OUTPUT_PRIORITY_SECONDARY);
            // Kept by the next step as well, because the search after "already exists" must ask
            // for exactly the id that was refused.
            const std::string id = deviceId(job->output);
            cd_client_create_device(
                call.client(), id.c_str(), CD_OBJECT_SCOPE_NORMAL, properties, call.cancellable(), colordLayer_onReady,
                call.next([job, then, id](Call& call, GObject*, GAsyncResult* result) {
                    GError* error = nullptr;
                    job->device = cd_client_create_device_finish(call.client(), result, &error);
                    // Shared by the created device and the one found by id, so both continue in
                    // the same way.
                    const auto connect = [job, then](Call& call) { connectDevice(call, job, then); };
                    if (job->device) {
                        g_clear_error(&error);
                        return connect(call);
                    }
                    // A device of that id without the output's name (made by another program).
                    if (!isError(error, CD_CLIENT_ERROR, CD_CLIENT_ERROR_ALREADY_EXISTS))
                        return call.failed(error);
                    g_clear_error(&error);
                    // Last resort: if the id that was just reported as taken cannot be found now,
                    // the call fails instead of trying again.
                    cd_client_find_device(call.client(), id.c_str(), call.cancellable(), colordLayer_onReady,
                                          call.next([job, connect](Call& call, GObject*, GAsyncResult* result) {
                                              GError* error = nullptr;
                                              job->device = cd_client_find_device_finish(call.client(), result, &error);
                                              if (!job->device)
                                                  return call.failed(error);
                                              connect(call);
                                          }));
                }));
            g_hash_table_unref(properties);
        }));
}

// Needs the device and the profile connected. The profile must belong to the device before it can
// become its default, so the two requests run one after the other.
void makeProfileDefault(Call& call, const JobPtr& job)
{
    cd_device_add_profile(job->device, CD_DEVICE_RELATION_HARD, job->profile, call.cancellable(), colordLayer_onReady,
                          call.next([job](Call& call, GObject*, GAsyncResult* result) {
                              GError* error = nullptr;
                              // "Already added" counts as success, so making the same profile the
                              // default twice works; the second time only the default is set
                              // again.
                              if (!cd_device_add_profile_finish(job->device, result, &error) &&
                                  !isError(error, CD_DEVICE_ERROR, CD_DEVICE_ERROR_PROFILE_ALREADY_ADDED))
                                  return call.failed(error);
                              g_clear_error(&error);
                              cd_device_make_profile_default(
                                  job->device, job->profile, call.cancellable(), colordLayer_onReady,
                                  call.next([job](Call& call, GObject*, GAsyncResult* result) {
                                      GError* error = nullptr;
                                      if (!cd_device_make_profile_default_finish(job->device, result, &error))
                                          return call.failed(error);
                                      // The end of the makeDefault chain; the waiting caller wakes
                                      // with an ok result.
                                      call.done();
                                  }));
                          }));
}

// The ways to a profile, new, found by file or found by checksum, meet here.
void connectProfile(Call& call, const JobPtr& job)
{
    cd_profile_connect(job->profile, call.cancellable(), colordLayer_onReady,
                       call.next([job](Call& call, GObject*, GAsyncResult* result) {
                           GError* error = nullptr;
                           if (!cd_profile_connect_finish(job->profile, result, &error))
                               return call.failed(error);
                           makeProfileDefault(call, job);
                       }));
}

// The profile of the file as colord holds it: made from the file's bytes (colord reads them
// through the descriptor it is handed, whoever owns the file), or the one it already has
// for these bytes; kept after the program ends, as the device is.
void withProfile(Call& call, const JobPtr& job)
{
    job->icc = cd_icc_new();
    GFile* file = g_file_new_for_path(job->path.c_str());
    GError* error = nullptr;
    // Reads the file synchronously on the layer's thread. The flag makes libcolord compute a
    // checksum when the profile carries none, and the search by id below needs one.
    const bool loaded = cd_icc_load_file(job->icc, file, CD_ICC_LOAD_FLAGS_FALLBACK_MD5, call.cancellable(), &error);
    g_object_unref(file);
    if (!loaded)
        return call.failed(error);
    cd_client_create_profile_for_icc(
        call.client(), job->icc, CD_OBJECT_SCOPE_NORMAL, call.cancellable(), colordLayer_onReady,
        call.next([job](Call& call, GObject*, GAsyncResult* result) {
            GError* error = nullptr;
            job->profile = cd_client_create_profile_for_icc_finish(call.client(), result, &error);
            if (job->profile) {
                g_clear_error(&error);
                return connectProfile(call, job);
            }
            // Only "already exists" goes on to the searches; any other error, such as a refused
            // request, ends the call.
            if (!isError(error, CD_CLIENT_ERROR, CD_CLIENT_ERROR_ALREADY_EXISTS))
                return call.failed(error);
            g_clear_error(&error);
            // The file name is tried first, then the checksum, which also finds the same bytes
            // registered from another path.
            cd_client_find_profile_by_filename(
                call.client(), job->path.c_str(), call.cancellable(), colordLayer_onReady,
                call.next([job](Call& call, GObject*, GAsyncResult* result) {
                    GError* error = nullptr;
                    job->profile = cd_client_find_profile_by_filename_finish(call.client(), result, &error);
                    if (job->profile) {
                        g_clear_error(&error);
                        return connectProfile(call, job);
                    }
                    g_clear_error(&error);
                    // The same bytes known under another file: colord names a profile by them.
                    const std::string id = std::string("icc-") + text(cd_icc_get_checksum(job->icc));
                    // The id is "icc-" followed by the checksum, so a file whose checksum is abc
                    // is looked up as "icc-abc". This is the last attempt, and its error is the
                    // one the caller gets.
                    cd_client_find_profile(call.client(), id.c_str(), call.cancellable(), colordLayer_onReady,
                                           call.next([job](Call& call, GObject*, GAsyncResult* result) {
                                               GError* error = nullptr;
                                               job->profile =
                                                   cd_client_find_profile_finish(call.client(), result, &error);
                                               if (!job->profile)
                                                   return call.failed(error);
                                               connectProfile(call, job);
                                           }));
                }));
        }));
}

// Turns the layer's result into the plain answer; the text is empty on success and otherwise says
// whether colord refused, did not answer or was not reachable.
Answer answerOf(const colordLayer::Result& result)
{
    if (result.ok())
        return Answer{true, {}};
    return Answer{false, colordLayer::describe(result)};
}

} // namespace

// Builds the id from the EDID, so it follows the monitor and not the connector. Vendor "V", model
// "M" and serial "7" give "xrandr-V-M-7"; without a serial it is "xrandr-V-M".
std::string deviceId(const Output& output)
{
    const EdidNames names = edidNames(output.edid);
    std::string id = "xrandr";
    // Only when all three are missing does the output's name take their place, as in
    // "xrandr-HDMI-1"; the id then belongs to the connector.
    if (names.vendor.empty() && names.model.empty() && names.serial.empty())
        return id + "-" + output.xrandrName;
    for (const std::string* part : {&names.vendor, &names.model, &names.serial})
        if (!part->empty())
            id += "-" + *part;
    return id;
}

namespace {

constexpr const char* kNoOutputName = "the display has no XRandR output name";

// Copies both values, so the steps never refer to the caller's arguments.
JobPtr jobFor(const Output& output, const std::string& profilePath)
{
    auto job = std::make_shared<Job>();
    job->output = output;
    job->path = profilePath;
    return job;
}

} // namespace

// Blocks until the profile is the device's default, the call fails or the bound passes. Steps that
// colord completed before a timeout are not undone: the device or the profile may already exist,
// and a repeated call picks them up.
Answer makeDefault(const Output& output, const std::string& profilePath, std::chrono::milliseconds bound)
{
    // Checked before anything is posted, since the device search goes by this name.
    if (output.xrandrName.empty())
        return Answer{false, kNoOutputName};
    const JobPtr job = jobFor(output, profilePath);
    // True allows the device to be created. The inner function runs once the device is connected,
    // which is what withProfile and the steps after it expect.
    return answerOf(colordLayer::run(
        bound, [job](Call& call) { withDevice(call, job, true, [job](Call& call) { withProfile(call, job); }); }));
}

// Takes the profile off the output's device only; colord keeps the profile itself, and the file is
// not touched.
Answer removeProfile(const Output& output, const std::string& profilePath, std::chrono::milliseconds bound)
{
    if (output.xrandrName.empty())
        return Answer{false, kNoOutputName};
    const JobPtr job = jobFor(output, profilePath);
    const colordLayer::Result result = colordLayer::run(bound, [job](Call& call) {
        // False: removing must not create a device. If colord has none for the output, the answer
        // is a failure with colord's words.
        withDevice(call, job, false, [job](Call& call) {
            cd_client_find_profile_by_filename(
                call.client(), job->path.c_str(), call.cancellable(), colordLayer_onReady,
                call.next([job](Call& call, GObject*, GAsyncResult* result) {
                    GError* error = nullptr;
                    job->profile = cd_client_find_profile_by_filename_finish(call.client(), result, &error);
                    if (!job->profile) {
                        g_clear_error(&error); // colord never had it: nothing to take off
                        return call.done();
                    }
                    cd_device_remove_profile(
                        job->device, job->profile, call.cancellable(), colordLayer_onReady,
                        call.next([job](Call& call, GObject*, GAsyncResult* result) {
                            GError* error = nullptr;
                            // A profile that is not on this device is already in the wanted state
                            // and counts as success.
                            if (!cd_device_remove_profile_finish(job->device, result, &error) &&
                                !isError(error, CD_DEVICE_ERROR, CD_DEVICE_ERROR_PROFILE_DOES_NOT_EXIST))
                                return call.failed(error);
                            g_clear_error(&error);
                            call.done();
                        }));
                }));
        });
    });
    return answerOf(result);
}

// Returns the file of the default profile, or an empty string on failure. The cause may be null
// and is written only on failure.
std::string defaultProfile(const std::string& xrandrName, std::chrono::milliseconds bound, std::string* cause)
{
    if (xrandrName.empty()) {
        if (cause)
            *cause = kNoOutputName;
        return "";
    }
    // Only the output's name is filled in: the EDID serves to create a device, which this call
    // never does.
    auto job = std::make_shared<Job>();
    job->output.xrandrName = xrandrName;
    const colordLayer::Result result = colordLayer::run(bound, [job](Call& call) {
        withDevice(call, job, false, [job](Call& call) {
            // Returns a new reference, or null when the device has no profile; the job releases
            // it.
            job->profile = cd_device_get_default_profile(job->device);
            if (!job->profile)
                return call.failed("colord's device for the output has no default profile");
            // The profile is known only by its object until it is connected; its file name can be
            // read after that.
            cd_profile_connect(job->profile, call.cancellable(), colordLayer_onReady,
                               call.next([job](Call& call, GObject*, GAsyncResult* result) {
                                   GError* error = nullptr;
                                   if (!cd_profile_connect_finish(job->profile, result, &error))
                                       return call.failed(error);
                                   job->filename = text(cd_profile_get_filename(job->profile));
                                   // A profile may exist in colord without a file; as the caller
                                   // asks for a path, that is a failure too.
                                   if (job->filename.empty())
                                       return call.failed("colord's default profile for the output has no file");
                                   call.done();
                               }));
        });
    });
    if (!result.ok()) {
        if (cause)
            *cause = colordLayer::describe(result);
        return "";
    }
    // Read without a lock: run() has returned, so no step can still be writing to the job.
    return job->filename;
}

} // namespace colordProfiles
