#pragma once
#include <QObject>

class QSocketNotifier;

namespace q9 {

// Tells when the process `pid` ends (the program that started a companion), on the event loop.
// Linux watches the process itself (a pidfd); elsewhere it looks once a second. alive() is false
// when `pid` was not running to begin with.
class ParentWatch : public QObject {
    Q_OBJECT
public:
    explicit ParentWatch(qint64 pid, QObject* parent = nullptr);
    ~ParentWatch() override;
    bool alive() const { return alive_; }

signals:
    void ended();

private:
    qint64 pid_;
    int pidfd_ = -1;
    bool alive_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace q9
