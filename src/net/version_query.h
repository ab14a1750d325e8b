#pragma once
// The update check's HTTP/1.0 GET, asynchronous so that the window keeps
// painting: any failure, a time-out or an oversized reply gives an empty
// reply, which the check reads as "no newer version".

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <string>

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
    // Why the last query gave no reply (no answer, a refused connection, a
    // reply without a version); empty when the server answered.
    QString error() const { return error_; }

    static constexpr int kTimeoutMs = 5000;
    void set_timeout_ms(int ms) { timeout_ms_ = ms; }
    static constexpr std::size_t kMaxReply = 16384;

  signals:
    // The reply body (empty on any failure); emitted once per start.
    void finished(const QString& body);

  private:
    void finish(bool ok, const QString& reason = {});

    QTcpSocket* socket_ = nullptr;
    QByteArray received_;
    QTimer timeout_;
    int timeout_ms_ = kTimeoutMs;
    QString error_;
};

// The maker's web endpoint: the one the settings name when it is a plain
// http or https address, else the one the program was built with.
QString web_endpoint(const std::string& configured);

}  // namespace vireon::net
