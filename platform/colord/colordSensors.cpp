// colord's sensors, kept on the colord layer's thread.
#include "platform/colord/colordSensors.h"

#include <cstdio>
#include <map>
#include <memory>

#include "platform/colord/colordLayer.h"

namespace colordSensors {

namespace {

// What the layer's thread knows of colord's sensors, for the client it was read from.
struct Tracker {
    // A reference of the tracker's own, taken in track() and dropped in forget(). The sensors
    // below belong to this client, so a call that comes with another one starts the tracker over.
    CdClient* client = nullptr;
    gulong addedId = 0, removedId = 0;
    // Stays false until the last connect has answered, so a reading broken off halfway is begun
    // again by the next track() and not taken for the whole list.
    bool complete = false;                    // the whole list was read
    // Each entry owns one reference to its sensor.
    std::map<std::string, CdSensor*> sensors; // connected ones, by object path
};

// Touched on the layer's thread only.
Tracker& tracker()
{
    // Made on first use and never deleted, so no destructor at program exit takes the map away
    // from the layer's thread.
    static Tracker* instance = new Tracker;
    return *instance;
}

// Puts the tracker back to its initial state, giving up every reference it owns. With nothing
// tracked it does nothing, so track() can call it the first time too.
void forget()
{
    Tracker& t = tracker();
    for (auto& entry : t.sensors)
        g_object_unref(entry.second);
    t.sensors.clear();
    if (t.client) {
        // The handler ids mean something only on this client, so they go before the reference
        // does. Were they left, a client that others still hold would go on changing the map.
        g_signal_handler_disconnect(t.client, t.addedId);
        g_signal_handler_disconnect(t.client, t.removedId);
        g_object_unref(t.client);
    }
    t.client = nullptr;
    t.addedId = t.removedId = 0;
    t.complete = false;
}

// Stores a connected sensor under its object path with a reference of the tracker's own; the
// caller's reference stays the caller's.
void keep(CdSensor* sensor)
{
    const char* path = cd_sensor_get_object_path(sensor);
    if (!path)
        return;
    Tracker& t = tracker();
    auto found = t.sensors.find(path);
    // A sensor can arrive twice, from the list and through the added signal, so the earlier
    // entry's reference is given up first. Both may be the same object, which is why the caller
    // must hold a reference during this call.
    if (found != t.sensors.end())
        g_object_unref(found->second);
    t.sensors[path] = CD_SENSOR(g_object_ref(sensor));
}

// A sensor that came after the list was read: kept once its properties are read.
void onSensorAdded(CdClient* client, CdSensor* sensor, gpointer)
{
    // Keeps the sensor alive until the connect has ended; the callback releases it whether or not
    // the connect worked.
    CdSensor* held = CD_SENSOR(g_object_ref(sensor));
    cd_sensor_connect(
        held, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer clientData) {
            CdSensor* added = CD_SENSOR(source);
            GError* error = nullptr;
            // The tracker may have moved to another client while the connect was pending, and such
            // a sensor must not enter the new map. The old client's pointer is only compared,
            // never followed.
            if (cd_sensor_connect_finish(added, result, &error) && tracker().client == clientData)
                keep(added);
            g_clear_error(&error);
            g_object_unref(added);
        },
        client);
}

void onSensorRemoved(CdClient*, CdSensor* sensor, gpointer)
{
    // Only the tracker's reference is dropped. A path not in the map, such as that of a sensor
    // whose connect failed, is passed over.
    const char* path = cd_sensor_get_object_path(sensor);
    if (!path)
        return;
    Tracker& t = tracker();
    auto found = t.sensors.find(path);
    if (found == t.sensors.end())
        return;
    g_object_unref(found->second);
    t.sensors.erase(found);
}

// Runs then once the tracker follows the call's client (reading colord's list the first
// time, connecting each sensor).
void track(colordLayer::Call& call, std::function<void(colordLayer::Call&)> then)
{
    Tracker& t = tracker();
    // With the list already read, the step runs at once within the current one, and the signals
    // have kept the map current since.
    if (t.client == call.client() && t.complete) {
        then(call);
        return;
    }
    // Clears what was known of another client, or a list that was only partly read, before the new
    // client is followed.
    forget();
    t.client = CD_CLIENT(g_object_ref(call.client()));
    // Both handlers are in place before the list is asked for, so a sensor that comes or goes
    // while colord answers is noticed.
    t.addedId = g_signal_connect(t.client, "sensor-added", G_CALLBACK(onSensorAdded), nullptr);
    t.removedId = g_signal_connect(t.client, "sensor-removed", G_CALLBACK(onSensorRemoved), nullptr);
    cd_client_get_sensors(call.client(), call.cancellable(), colordLayer_onReady,
                          call.next([then](colordLayer::Call& call, GObject*, GAsyncResult* result) {
                              GError* error = nullptr;
                              GPtrArray* found = cd_client_get_sensors_finish(call.client(), result, &error);
                              if (!found) {
                                  // Drops the client and its handlers as well, so the next call
                                  // finds no client and starts from the beginning.
                                  forget();
                                  call.failed(error);
                                  return;
                              }
                              // Counts the connects still to answer, shared by all their
                              // callbacks. With three sensors it goes 3, 2, 1, 0, and whichever
                              // answers last runs the next step. They all run on the layer's
                              // thread, so a plain number is enough.
                              auto left = std::make_shared<unsigned>(found->len);
                              // With no sensors no connect callback would ever count down to zero,
                              // so the step is run from here. An empty list is a complete one too.
                              if (found->len == 0) {
                                  g_ptr_array_unref(found);
                                  tracker().complete = true;
                                  then(call);
                                  return;
                              }
                              for (unsigned i = 0; i < found->len; ++i) {
                                  auto* sensor = CD_SENSOR(found->pdata[i]);
                                  cd_sensor_connect(sensor, call.cancellable(), colordLayer_onReady,
                                                    call.next([sensor, left, then](colordLayer::Call& call, GObject*,
                                                                                   GAsyncResult* connected) {
                                                        GError* why = nullptr;
                                                        // A sensor that cannot be connected is left out
                                                        // without failing the call, but it is counted below
                                                        // all the same; otherwise the call would wait for it
                                                        // until its bound.
                                                        if (cd_sensor_connect_finish(sensor, connected, &why))
                                                            keep(sensor);
                                                        g_clear_error(&why);
                                                        if (--*left == 0) {
                                                            tracker().complete = true;
                                                            then(call);
                                                        }
                                                    }));
                              }
                              // Each pending connect holds its sensor until it ends.
                              g_ptr_array_unref(found);
                          }));
}

// Copies the properties into plain values, so that the answer can leave the layer's thread without
// a reference to the sensor. A property colord leaves null becomes an empty string.
Sensor describe(CdSensor* sensor)
{
    auto text = [](const char* value) { return std::string(value ? value : ""); };
    Sensor out;
    out.objectPath = text(cd_sensor_get_object_path(sensor));
    out.id = text(cd_sensor_get_id(sensor));
    out.model = text(cd_sensor_get_model(sensor));
    out.vendor = text(cd_sensor_get_vendor(sensor));
    out.serial = text(cd_sensor_get_serial(sensor));
    out.kind = cd_sensor_get_kind(sensor);
    out.caps = cd_sensor_get_caps(sensor);
    out.locked = cd_sensor_get_locked(sensor);
    return out;
}

Answer fromResult(const colordLayer::Result& result)
{
    Answer answer;
    answer.cause = colordLayer::describe(result);
    switch (result.outcome) {
    case colordLayer::Outcome::ok: answer.status = Status::ok; break;
    case colordLayer::Outcome::timedOut: answer.status = Status::timedOut; break;
    case colordLayer::Outcome::noService: answer.status = Status::absent; break;
    case colordLayer::Outcome::failed:
        answer.status = Status::refused;
        // A failure counts as refused unless one of these tests names it more closely. The domain
        // is compared along with the code, since error codes are only distinct within their own
        // domain.
        if (result.domain == CD_SENSOR_ERROR &&
            (result.code == CD_SENSOR_ERROR_ALREADY_LOCKED || result.code == CD_SENSOR_ERROR_IN_USE))
            answer.status = Status::inUse;
        else if (result.domain == CD_SENSOR_ERROR && result.code == CD_SENSOR_ERROR_NO_DATA)
            answer.status = Status::failed;
        else if (result.domain == G_DBUS_ERROR && result.code == G_DBUS_ERROR_UNKNOWN_OBJECT)
            answer.status = Status::absent;
        break;
    }
    return answer;
}

// Runs work with the tracked sensor at objectPath, or ends the call with "absent".
Answer withSensor(const std::string& objectPath, std::chrono::milliseconds bound,
                  std::function<void(colordLayer::Call&, CdSensor*)> work, bool* absent)
{
    *absent = false;
    const colordLayer::Result result = colordLayer::run(bound, [&](colordLayer::Call& call) {
        track(call, [&objectPath, work, absent](colordLayer::Call& call) {
            // Looked up inside the step, because the map belongs to the layer's thread and the
            // sensor may have gone since the caller listed it.
            auto found = tracker().sensors.find(objectPath);
            if (found == tracker().sensors.end()) {
                *absent = true;
                call.failed(std::string("colord has no sensor ") + objectPath);
                return;
            }
            work(call, found->second);
        });
    });
    Answer answer = fromResult(result);
    // The failure above carries only a text, with no colord error code to classify, so the flag
    // decides the status.
    if (*absent)
        answer.status = Status::absent;
    return answer;
}

} // namespace

// Sensors come in the order of their object paths. A failed call is not reported apart: it gives
// an empty list, just as having no sensors does.
std::vector<Sensor> list(std::chrono::milliseconds bound)
{
    std::vector<Sensor> out;
    colordLayer::run(bound, [&out](colordLayer::Call& call) {
        track(call, [&out](colordLayer::Call& call) {
            for (auto& entry : tracker().sensors)
                out.push_back(describe(entry.second));
            call.done();
        });
    });
    return out;
}

namespace {

// Locking and unlocking differ only in the request sent and the answer read.
using LockStart = void (*)(CdSensor*, GCancellable*, GAsyncReadyCallback, gpointer);
using LockFinish = gboolean (*)(CdSensor*, GAsyncResult*, GError**);

// The start and finish functions must be a pair for the same request, since finish reads the
// result that start produced.
Answer changeLock(const std::string& objectPath, std::chrono::milliseconds bound, LockStart start, LockFinish finish)
{
    bool absent = false;
    return withSensor(
        objectPath, bound,
        [start, finish](colordLayer::Call& call, CdSensor* sensor) {
            start(sensor, call.cancellable(), colordLayer_onReady,
                  call.next([sensor, finish](colordLayer::Call& call, GObject*, GAsyncResult* result) {
                      GError* error = nullptr;
                      if (finish(sensor, result, &error))
                          call.done();
                      else
                          call.failed(error);
                  }));
        },
        &absent);
}

} // namespace

Answer lock(const std::string& objectPath, std::chrono::milliseconds bound)
{
    return changeLock(objectPath, bound, &cd_sensor_lock, &cd_sensor_lock_finish);
}

Answer unlock(const std::string& objectPath, std::chrono::milliseconds bound)
{
    return changeLock(objectPath, bound, &cd_sensor_unlock, &cd_sensor_unlock_finish);
}

namespace {

// A call waiting for colord's word that a sensor is idle again: the handler of the sensor's
// state notifications, which runs outside any step.
struct IdleWait {
    // The wait's own copy, so the call can still be continued after the step that began the wait
    // has returned.
    colordLayer::Call call;
    colordLayer::Step then;
    gulong handler = 0;
};

void onSensorState(GObject* object, GParamSpec*, gpointer data)
{
    auto* wait = static_cast<IdleWait*>(data);
    if (cd_sensor_get_state(CD_SENSOR(object)) != CD_SENSOR_STATE_IDLE)
        return;
    // Once: the handler goes (and with it this wait), then the step runs, unless its caller
    // stopped waiting meanwhile.
    colordLayer::Call call = wait->call;
    // The call and the next step are taken out of the wait before the disconnect, which may free
    // it.
    const gpointer next = call.next(wait->then);
    g_signal_handler_disconnect(object, wait->handler);
    // No request stands behind this step, so its result is null; a step given to whenIdle() must
    // not read it.
    colordLayer_onReady(object, nullptr, next);
}

// Runs then once colord says that the sensor is idle. A wait whose caller gave up ends with
// the sensor's next idle state, or with the sensor when colord goes.
void whenIdle(colordLayer::Call& call, CdSensor* sensor, colordLayer::Step then)
{
    // Owned by the signal connection: the destroy function below deletes it when the handler is
    // disconnected or the sensor is finalized.
    auto* wait = new IdleWait{call, std::move(then)};
    wait->handler = g_signal_connect_data(
        sensor, "notify::state", G_CALLBACK(onSensorState), wait,
        [](gpointer data, GClosure*) { delete static_cast<IdleWait*>(data); }, GConnectFlags(0));
}

// Asks colord for one reading. A sensor still busy with an earlier one (a reading its caller
// gave up waiting for, which colord finishes all the same) is asked again once it is idle,
// within the same bound.
void askSample(colordLayer::Call& call, CdSensor* sensor, CdSensorCap cap, double* xyz)
{
    cd_sensor_get_sample(sensor, cap, call.cancellable(), colordLayer_onReady,
                         call.next([sensor, cap, xyz](colordLayer::Call& call, GObject*, GAsyncResult* result) {
                             GError* error = nullptr;
                             CdColorXYZ* reading = cd_sensor_get_sample_finish(sensor, result, &error);
                             if (!reading) {
                                 if (g_error_matches(error, CD_SENSOR_ERROR, CD_SENSOR_ERROR_IN_USE)) {
                                     fprintf(stderr, "colord: %s is busy (%s): reading once it is idle\n",
                                             cd_sensor_get_model(sensor), error->message);
                                     // Freed here, after its message was printed, because this
                                     // path does not pass the error to call.failed().
                                     g_error_free(error);
                                     whenIdle(call, sensor,
                                              [sensor, cap, xyz](colordLayer::Call& call, GObject*, GAsyncResult*) {
                                                  // Asks from the start, so a sensor that is busy
                                                  // again leads to another wait. The call is neither
                                                  // done nor failed meanwhile, and its bound ends the
                                                  // repetition.
                                                  askSample(call, sensor, cap, xyz);
                                              });
                                     return;
                                 }
                                 call.failed(error);
                                 return;
                             }
                             xyz[0] = reading->X;
                             xyz[1] = reading->Y;
                             xyz[2] = reading->Z;
                             cd_color_xyz_free(reading);
                             call.done();
                         }));
}

} // namespace

Answer sample(const std::string& objectPath, CdSensorCap cap, double xyz[3], std::chrono::milliseconds bound)
{
    // A reading that does not succeed leaves zeros, not the caller's earlier values.
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    bool absent = false;
    Answer answer = withSensor(
        objectPath, bound, [cap, xyz](colordLayer::Call& call, CdSensor* sensor) { askSample(call, sensor, cap, xyz); },
        &absent);
    // For a reading, an error without a closer status means that the reading failed; absent, inUse
    // and timedOut pass through unchanged.
    if (answer.status == Status::refused)
        answer.status = Status::failed;
    return answer;
}

const char* statusText(Status status)
{
    // The texts are literals, so the caller never frees them. The empty text after the switch is
    // reached only by a value outside the enumeration.
    switch (status) {
    case Status::ok: return "ok";
    case Status::absent: return "no such sensor";
    case Status::inUse: return "locked by another program";
    case Status::refused: return "refused";
    case Status::failed: return "the reading failed";
    case Status::timedOut: return "no answer in time";
    }
    return "";
}

} // namespace colordSensors
