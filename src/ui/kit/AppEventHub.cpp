/*
 * Turns calls from run threads into Qt signals of a hub that lives on the main thread. Senders
 * convert text or scale a number before emitting; DoError also holds back further errors of a
 * publication, and DoYN blocks its caller until an answer arrives. A waiting question is shared by
 * the asking thread, the queued call and the hub's list, so AbandonQuestions can answer it while
 * the others still hold it. StartPublication has to come before a run so that errors and questions
 * are taken again.
 */
#include "AppEventHub.h"

#include "Format.h"
#include "Prompter.h"
#include "U_Localise.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace appevents {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

int RoundHalfEven(double value)
{
    return static_cast<int>(platform::Round(value));
}

} // namespace

// A question waiting for the main thread's answer.
struct EventHub::Question {
    std::mutex Lock;
    std::condition_variable Answered;
    bool Done = false;
    bool Yes = false;

    // The first answer counts: a Yes clicked after AbandonQuestions has answered No is dropped.
    void Answer(bool yes)
    {
        {
            std::lock_guard lock(Lock);
            if (Done)
                return;
            Done = true;
            Yes = yes;
        }
        Answered.notify_all();
    }
};

QString ApplicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Albarix") : name;
}

EventHub::EventHub(QObject* parent)
    : QObject(parent)
{
}

EventHub::~EventHub()
{
    // Qt drops calls still queued for a deleted object, so a waiting thread would otherwise never
    // wake.
    AbandonQuestions();
}

int EventHub::ProgressPermille(float fraction)
{
    // NaN is caught first, since clamp would let it through and it has no int value. 0.3125 gives
    // 312.5 and so 312; 1.5 gives 1000.
    const double f
        = std::isnan(fraction) ? 0.0 : std::clamp(static_cast<double>(fraction), 0.0, 1.0);
    return RoundHalfEven(f * 1000.0);
}

void EventHub::DoConnectionError(const std::string& text)
{
    emit connectionError(Q(text));
}

void EventHub::DoError(const std::string& text, int code)
{
    // exchange sets the flag and returns its old value in one step. DoConnectionError doesn't pass
    // through here, so this flag doesn't hold it back.
    if (FIgnoreErrorMessages.exchange(true))
        return;
    if (code == -1) {
        emit connectionError(Q(text));
        return;
    }
    if (code != kHostingSpaceExhausted) {
        emit error(Q(text), code);
        return;
    }
    // One literal, so that the catalogue check finds it.
    // clang-format off
    emit error(Q(Localise("You have reached the limit of your free hosting capacity. Do you want more information on how to extend it?")), code);
    // clang-format on
}

bool EventHub::Ask(const std::string& question)
{
    const int answer = platform::CurrentPrompter().MessageBox(
        question, ApplicationTitle().toStdString(), platform::MB_YESNO | platform::MB_ICONWARNING);
    return answer == platform::IDYES;
}

bool EventHub::DoYN(const std::string& question)
{
    // Queuing and waiting here would block the very thread that has to answer.
    if (QThread::currentThread() == thread())
        return Ask(question);
    auto pending = std::make_shared<Question>();
    {
        // The flag test and the insertion share one lock, so a question is either refused or found
        // by AbandonQuestions.
        std::lock_guard lock(FQuestionLock);
        if (FAbandoning)
            return false;
        FQuestions.push_back(pending);
    }
    QMetaObject::invokeMethod(
        this,
        [this, pending, question] {
            bool yes = false;
            {
                std::lock_guard lock(pending->Lock);
                if (pending->Done)
                    return; // abandoned before the main thread came to it
            }
            // No lock is held while the box is open, so AbandonQuestions can still release the
            // asker.
            yes = Ask(question);
            pending->Answer(yes);
            std::lock_guard lock(FQuestionLock);
            std::erase(FQuestions, pending);
        },
        Qt::QueuedConnection);
    std::unique_lock lock(pending->Lock);
    pending->Answered.wait(lock, [&] { return pending->Done; });
    return pending->Yes;
}

void EventHub::AbandonQuestions()
{
    std::vector<std::shared_ptr<Question>> waiting;
    {
        std::lock_guard lock(FQuestionLock);
        FAbandoning = true;
        waiting.swap(FQuestions);
    }
    for (auto& question : waiting)
        question->Answer(false);
}

void EventHub::StartPublication()
{
    FIgnoreErrorMessages.store(false);
    std::lock_guard lock(FQuestionLock);
    FAbandoning = false;
}

void EventHub::DoProgress(float fraction)
{
    emit progress(ProgressPermille(fraction));
}

void EventHub::DoSuccess(const std::string& address)
{
    emit success(Q(address));
}

void EventHub::DoWarning(const std::string& text)
{
    emit warning(Q(text));
}

void EventHub::DoTerminate()
{
    emit runEnded();
}

void EventHub::DoPreviewProgress(float fraction)
{
    emit previewProgress(ProgressPermille(fraction));
}

void EventHub::DoPreviewTerminate()
{
    emit previewEnded();
}

void EventHub::DoLoadMissingFile(const std::string& path)
{
    emit missingPicture(Q(path));
}

void EventHub::DoLoadProgress(float percent)
{
    // 12.5 percent is sent as 1250.
    const double p
        = std::isnan(percent) ? 0.0 : std::clamp(static_cast<double>(percent), 0.0, 100.0);
    emit loadProgress(RoundHalfEven(p * 100.0));
}

void EventHub::DoLoadDone()
{
    emit loadFinished();
}

} // namespace appevents
