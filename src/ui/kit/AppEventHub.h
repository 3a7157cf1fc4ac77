// The events of a publication, a preview and a project load reach the windows through one hub
// that lives on the main thread. Run threads and upload workers call its senders; each sender
// only emits a signal, and every window connects the signals it uses with a queued connection,
// so all window changes happen on the main thread. The signals keep the numbers of the
// messages they stand for (WM_USER + 100 to + 107).
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace appevents {

// Message numbers relative to WM_USER, kept for the log and for readers of older notes.
enum EAppMessage : int {
    kConnectionErrorMessage = 100,
    kProgressMessage = 101,
    kSuccessMessage = 102,
    kRunEndedMessage = 103,
    kErrorMessage = 104,
    kMissingPictureMessage = 105,
    kLoadProgressMessage = 106,
    kLoadFinishedMessage = 107,
};

// The FTP-style code of "hosting space exhausted".
constexpr int kHostingSpaceExhausted = 550;

// The application's title shown on the hub's message boxes.
QString ApplicationTitle();

class EventHub : public QObject {
    Q_OBJECT
public:
    explicit EventHub(QObject* parent = nullptr);
    ~EventHub() override;

    // Senders (any thread unless noted).
    void DoConnectionError(const std::string& text);
    // Only the first error after StartPublication passes, even when two threads fail at once;
    // code -1 is a connection error, 550 the hosting-space notice.
    void DoError(const std::string& text, int code);
    // Asks a Yes/No question on the main thread; the calling thread waits for the answer. Called
    // on the main thread it asks at once. Answers false once the hub is abandoning questions.
    bool DoYN(const std::string& question);
    void DoProgress(float fraction);
    void DoSuccess(const std::string& address);
    // Something the user should know of a run that still succeeds.
    void DoWarning(const std::string& text);
    void DoTerminate(); // main thread, after the run thread ended
    void DoPreviewProgress(float fraction);
    void DoPreviewTerminate(); // main thread
    void DoLoadMissingFile(const std::string& path); // main thread
    void DoLoadProgress(float percent); // main thread
    void DoLoadDone(); // main thread

    // A new publication starts: the next error passes again.
    void StartPublication();
    // Answers every waiting and later question with No (before the main thread waits for a run
    // thread that may be asking); StartPublication takes questions again.
    void AbandonQuestions();

    // round(clamp(fraction, 0, 1) x 1000), halves to even.
    static int ProgressPermille(float fraction);

signals:
    void connectionError(const QString& text); // + 100
    void progress(int permille); // + 101, 0..1000
    void success(const QString& address); // + 102
    void warning(const QString& text); // a warning of a run, before its success
    void runEnded(); // + 103
    void error(const QString& text, int code); // + 104
    void previewProgress(int permille); // + 101 of a preview
    void previewEnded(); // + 103 of a preview
    void missingPicture(const QString& path); // + 105
    void loadProgress(int percentTimes100); // + 106, 0..10000
    void loadFinished(); // + 107

private:
    struct Question;
    bool Ask(const std::string& question);

    std::atomic<bool> FIgnoreErrorMessages { false };
    std::mutex FQuestionLock;
    bool FAbandoning = false; // guarded by FQuestionLock
    std::vector<std::shared_ptr<Question>> FQuestions; // guarded by FQuestionLock
};

} // namespace appevents
