// The hook that lets headless tests answer alerts.
//
// While an answerer is installed, every BAlert::Go asks it first, on the
// thread that called Go, with a copy of what the alert shows. An index of
// one of the buttons answers the alert without showing it (Go returns that
// index, or Go(BInvoker*) sends it as "which"); -1 lets the alert show as
// usual, so a test can still press its buttons or keys.
#pragma once

#include <Alert.h>

#include <functional>
#include <string>
#include <vector>

namespace BPrivate {

struct AlertQuestion {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    alert_type type = B_INFO_ALERT;
};

typedef std::function<int32(const AlertQuestion& question)> AlertAnswerer;

// Installs the answerer (an empty function removes it); answers the
// previous one.
AlertAnswerer set_alert_answerer(AlertAnswerer answerer);

// Installs an answerer for a scope and puts the previous one back.
class ScopedAlertAnswerer {
public:
    explicit ScopedAlertAnswerer(AlertAnswerer answerer)
        : fPrevious(set_alert_answerer(std::move(answerer))) {}
    ~ScopedAlertAnswerer() { set_alert_answerer(std::move(fPrevious)); }

    ScopedAlertAnswerer(const ScopedAlertAnswerer&) = delete;
    ScopedAlertAnswerer& operator=(const ScopedAlertAnswerer&) = delete;

private:
    AlertAnswerer fPrevious;
};

} // namespace BPrivate
