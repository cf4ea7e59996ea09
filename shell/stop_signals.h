#pragma once

#include <QObject>

class QSocketNotifier;

namespace halvorn {

/// Turns SIGTERM, SIGINT and SIGHUP (a session logout, Ctrl+C in a terminal, `kill`) into the
/// `stopRequested` signal on the UI thread, so that the program ends in order: sessions closed,
/// temporary folder cleaned. One per process.
class StopSignals : public QObject {
    Q_OBJECT

  public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

  signals:
    void stopRequested();

  private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace halvorn
