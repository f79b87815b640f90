#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) as a Qt signal on the thread
// that made the watch, so that the program ends through its ordinary path instead of being cut
// off. A second signal of the same kind, while the first is still being handled, ends the
// process at once as the default would.
#include <QObject>

class QSocketNotifier;

namespace q9 {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void requested(int signalNumber);

private:
    void readPending();
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace q9
