#pragma once
// The update check's HTTP/1.0 GET, asynchronous so that the window keeps
// painting: any failure, a time-out, an oversized reply or a reply that holds
// no version gives a reason (`failure`), which the window shows instead of
// "no newer version".

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <string>

#include "core/message.h"

class QTcpSocket;

namespace vireon::net {

class VersionQuery : public QObject {
    Q_OBJECT
  public:
    explicit VersionQuery(QObject* parent = nullptr);
    ~VersionQuery() override;

    // Asks `endpoint` ("http://host[:port]" or "https://host[:port]") for
    // `path`. A query still running is abandoned first.
    void start(const QString& endpoint, const std::string& path);
    bool running() const { return socket_ != nullptr; }
    // Why the last query gave no version (no answer, a refused connection, a
    // reply without a version), as text indices the window renders in its
    // language; empty when the server named a version.
    const Message& failure() const { return failure_; }

    static constexpr int kTimeoutMs = 5000;
    void set_timeout_ms(int ms) { timeout_ms_ = ms; }
    static constexpr std::size_t kMaxReply = 16384;

  signals:
    // The reply body (empty on any failure); emitted once per start.
    void finished(const QString& body);

  private:
    void finish(bool ok, Message reason = {});

    QTcpSocket* socket_ = nullptr;
    QByteArray received_;
    QTimer timeout_;
    int timeout_ms_ = kTimeoutMs;
    Message failure_;
};

// The maker's web endpoint: the one the settings name when it is a plain
// http or https address, else the one the program was built with.
QString web_endpoint(const std::string& configured);

}  // namespace vireon::net
