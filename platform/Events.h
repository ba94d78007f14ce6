#pragma once
// Event types shared by the components, and the one place where an event
// handler's error is caught: every component raises its events through
// RaiseEvent, so an error ends that handler only and reaches the report.
#include <QObject>
#include <functional>

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = Qt::KeyboardModifiers;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// Runs one event handler; an error it raises goes to the application's error
// report instead of unwinding through Qt's event loop.
void RaiseEvent(const std::function<void()>& handler) noexcept;

// Binds a member handler to an event, checked by the compiler:
//   btnPlay->OnClick = Bind(this, &TfrmMain::btnPlayClick);
template <class Form, class... Args>
auto Bind(Form* form, void (Form::*handler)(Args...))
{
    return [form, handler](Args... args) { (form->*handler)(std::forward<Args>(args)...); };
}
