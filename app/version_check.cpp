/*
 * Runs the background check for a newer release as a small state machine driven by the owner's
 * timer, one step per visible tick. tick() starts the version fetch, compares the result a tick
 * later, starts the notes fetch only for a newer version, and asks the user two ticks after that.
 * Each download is a Fetch record filled by three reply handlers in start(), and result() is how
 * tick() reads it. A fetch not finished by the tick that reads it counts as failed, and the check
 * then stops without a word.
 */
#include "app/version_check.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "common/prompter.h"
#include "ui_base/desktop.h"
#include "updater/version_text.h"

namespace karvela::app {

// One download's progress, written by the reply handlers and read by result() and fetching().
struct VersionCheck::Fetch {
    // A QPointer, so it turns null once deleteLater() has removed the finished reply.
    QPointer<QNetworkReply> reply;
    QByteArray body;
    bool failed = false;
    bool done = false;
};

VersionCheck::VersionCheck(QTimer& timer, QWidget& window, Prompter& prompter, updater::UpdateConfig config,
                           QString ownVersion, QObject* parent)
    : QObject(parent),
      openUrl([](const QUrl& url) { ui_base::openUrl(url); }),
      timer_(timer),
      window_(window),
      prompter_(prompter),
      config_(std::move(config)),
      own_(std::move(ownVersion)),
      manager_(new QNetworkAccessManager(this)),
      version_(std::make_unique<Fetch>()),
      notes_(std::make_unique<Fetch>()) {
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    timer_.setInterval(kVersionCheckInterval);
    connect(&timer_, &QTimer::timeout, this, &VersionCheck::tick);
}

// The Fetch objects are members and outlive this body, so any handler the abort triggers still
// writes to live memory.
VersionCheck::~VersionCheck() {
    for (Fetch* f : {version_.get(), notes_.get()})
        if (f->reply) f->reply->abort();
}

// A body larger than `cap` is refused twice: first by the announced Content-Length (cap 100,
// header 150, abort before any data), then by the bytes actually read, for replies without that
// header.
void VersionCheck::start(Fetch& fetch, const QUrl& url, qint64 cap) {
    QNetworkRequest request(url);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The transfer timeout equals the tick interval, so a stalled fetch ends by the tick that
    // reads it.
    request.setTransferTimeout(kVersionCheckInterval);
    QNetworkReply* reply = manager_->get(request);
    fetch.reply = reply;
    Fetch* f = &fetch;
    connect(reply, &QNetworkReply::metaDataChanged, this, [f, reply, cap] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            f->failed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [f, reply, cap] {
        if (f->failed) return;
        f->body += reply->readAll();
        if (f->body.size() > cap) {
            f->failed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [f, reply] {
        // An abort also ends here with an error, so a capped fetch stays failed.
        if (reply->error() != QNetworkReply::NoError) f->failed = true;
        if (!f->failed) f->body += reply->readAll();
        f->done = true;
        reply->deleteLater();
    });
}

bool VersionCheck::fetching() const { return (version_->reply && !version_->done) || (notes_->reply && !notes_->done); }

std::optional<QByteArray> VersionCheck::result(const Fetch& fetch) const {
    if (!fetch.done || fetch.failed) return std::nullopt;
    return fetch.body;
}

void VersionCheck::tick() {
    if (!window_.isVisible()) return;
    // Ticks 3, 5 and 6 do nothing, and a seventh call stops the timer; hidden-window calls do not
    // count.
    if (ticks_ >= 6) {
        timer_.stop();
        return;
    }
    ++ticks_;
    switch (ticks_) {
        case 1: start(*version_, config_.file(updater::kVersionFile), updater::kVersionCap); break;
        case 2: {
            const auto body = result(*version_);
            const auto remote = body ? updater::parseVersion(*body) : std::nullopt;
            const auto own = updater::parseVersion(own_.toLatin1());
            // Equal, older or unreadable versions all end the check here.
            if (!remote || !own || updater::compareVersions(*remote, *own) <= 0) {
                timer_.stop();
                return;
            }
            // The trimmed raw text is kept for the question's title, not the parsed form.
            remote_ = QString::fromLatin1(*body).trimmed();
            newer_ = true;
            start(*notes_, config_.file(updater::kNotesFile), updater::kNotesCap);
            break;
        }
        case 4: {
            if (!newer_) return;
            // Notes not (yet) fetched leave the question without them.
            const QString notes = QString::fromUtf8(result(*notes_).value_or(QByteArray()));
            const Button answer =
                prompter_.ask(("发现新版本" + remote_).toStdString(),
                              ("有新版本可以更新，是否下载更新包？\r\n\r\n" + notes).toStdString(),
                              {Button::Yes, Button::No}, Button::No);
            // openUrl may have been cleared, so it is checked before the call.
            if (answer == Button::Yes && openUrl) openUrl(QUrl(config_.offline));
            break;
        }
        default: break;
    }
}

}  // namespace karvela::app
