#include "net/version_query.h"

#include <QSslSocket>
#include <QTcpSocket>

#include "options/version_check.h"

#ifndef VIREON_WEB_ENDPOINT
#define VIREON_WEB_ENDPOINT "https://www.corvane.com"
#endif

namespace vireon::net {
namespace {

// Text indices of the reasons.
constexpr int kNoAnswerWithin = 1820;
constexpr int kSeconds = 1821;
constexpr int kNoTls = 1822;
constexpr int kRequestFailed = 1823;
constexpr int kReplyLargerThan = 1824;
constexpr int kBytes = 1825;
constexpr int kNoVersion = 1826;

}  // namespace

QString web_endpoint(const std::string& configured) {
    const QUrl url(QString::fromStdString(configured), QUrl::StrictMode);
    const bool usable = url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
                        !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() &&
                        url.userInfo().isEmpty();
    return usable ? url.toString() : QStringLiteral(VIREON_WEB_ENDPOINT);
}

VersionQuery::VersionQuery(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        finish(false, Message(kNoAnswerWithin)
                          .literal(QString::number(timeout_ms_ / 1000.0).toStdString())
                          .text(kSeconds));
    });
}

VersionQuery::~VersionQuery() {
    if (socket_) socket_->abort();
}

void VersionQuery::start(const QString& endpoint, const std::string& path) {
    if (socket_) {
        QTcpSocket* old = socket_;
        socket_ = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    received_.clear();
    failure_ = {};
    const QUrl url(endpoint);
    const bool tls = url.scheme() == "https";
    if (tls && !QSslSocket::supportsSsl()) {
        failure_ = Message(kNoTls).literal(endpoint.toStdString());
        QTimer::singleShot(0, this, [this] { emit finished(QString()); });
        return;
    }
    socket_ = tls ? new QSslSocket(this) : new QTcpSocket(this);
    const QByteArray request =
        QByteArray::fromStdString(http_get_request(url.host().toStdString(), path));
    QTcpSocket* socket = socket_;
    auto send = [socket, request] { socket->write(request); };
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(socket_);
        connect(ssl, &QSslSocket::encrypted, this, send);
        ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        connect(socket_, &QTcpSocket::connected, this, send);
        socket_->connectToHost(url.host(), quint16(url.port(80)));
    }
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        received_ += socket_->readAll();
        // Head and body together stay small; a larger reply is no version text.
        if (std::size_t(received_.size()) > kMaxReply) {
            finish(false,
                   Message(kReplyLargerThan).literal(std::to_string(kMaxReply)).text(kBytes));
        }
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { finish(true); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The server closing the connection ends an HTTP/1.0 reply.
        if (e == QAbstractSocket::RemoteHostClosedError) {
            finish(true);
        } else {
            // The system's own words, when it gives any, follow the reason.
            Message m(kRequestFailed);
            const QString detail = socket_ ? socket_->errorString() : QString();
            if (!detail.isEmpty()) m.literal(" (" + detail.toStdString() + ")");
            finish(false, std::move(m));
        }
    });
    timeout_.start(timeout_ms_);
}

void VersionQuery::finish(bool ok, Message reason) {
    if (!socket_) return;
    if (ok) received_ += socket_->readAll();
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    timeout_.stop();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    const std::string body =
        ok && std::size_t(received_.size()) <= kMaxReply
            ? http_reply_body(
                  std::string_view(received_.constData(), std::size_t(received_.size())), kMaxReply)
            : std::string();
    received_.clear();
    if (!ok) {
        failure_ = reason.empty() ? Message(kRequestFailed) : std::move(reason);
    } else if (!reply_names_version(body)) {
        // An error page or any other text is no version: nothing was learnt.
        failure_ = Message(kNoVersion);
    }
    emit finished(QString::fromLatin1(body.data(), qsizetype(body.size())));
}

}  // namespace vireon::net
