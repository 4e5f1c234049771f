// What the measure panel's suites share: their viewer fixture, the alerts they record, and
// what they read back from the panel (whether a button can be pressed, whether an object shows).
#pragma once

#include "viewer/viewerImagesFixture.h"

#include "foundation/OSXServices.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <string>
#include <vector>

namespace meastest {

inline bool enabled(qorMeasPanel& panel, const std::string& id)
{
    auto button = panel.findButton(id);
    return button && button->isEnabled();
}

inline bool visible(qorMeasPanel& panel, const std::string& id)
{
    auto object = panel.findUIObject(id);
    return object && object->isVisible();
}

// Keeps the alerts the program would show in `alerts`, each as "title|message", and answers
// each with `*answer` (0 when null); gives back the presenter it replaced.
inline OSXServices::AlertPresenter recordAlerts(std::vector<std::string>& alerts, const int* answer = nullptr)
{
    return OSXServices::setAlertPresenter(
        [&alerts, answer](const std::string& title, const std::string& message, const std::vector<std::string>&) {
            alerts.push_back(title + "|" + message);
            return answer ? *answer : 0;
        });
}

// The measure panel's suites' viewer: item 11's first image selected and its proof the
// current one, the alerts the program would show recorded (answered with `answer`). On
// tear-down the panel goes first, then the suite's measurement state is reset.
class MeasViewer : public viewertest::ViewerImages {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        img = item(11, 0, 0);
        select(img);
        proof = params->images[0];
        viewer->mCurrentProofImage = proof;
        previousAlert = recordAlerts(alerts, &answer);
    }
    void TearDown() override
    {
        viewer->removeGroup("meas");
        resetState();
        OSXServices::setAlertPresenter(previousAlert);
        ViewerImages::TearDown();
    }
    // Puts back what the suite's tests change in the measurement state.
    virtual void resetState() = 0;
    // The viewer's measurement state, which the panel and the runs work on.
    qorMeasurementState& measurement() { return *viewer->mMeasurement; }

    std::shared_ptr<qorImg> img;
    std::shared_ptr<qorProofImage> proof;
    std::vector<std::string> alerts;
    int answer = 0;
    OSXServices::AlertPresenter previousAlert;
};

} // namespace meastest
