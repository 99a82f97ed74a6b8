// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <optional>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace korvelin {

// A SHA-1 digest as bytes are added, computed by OpenSSL: it uses the processor's SHA
// instructions where there are any, several times faster than Qt's portable code on the bodies
// a web archive digests. Should OpenSSL refuse SHA-1 (a restricted configuration), Qt's is used.
class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;

    void add(QByteArrayView bytes);
    QByteArray result();  // the 20 bytes; call once

private:
    EVP_MD_CTX* context_ = nullptr;
    std::optional<QCryptographicHash> portable_;
};

}  // namespace korvelin
