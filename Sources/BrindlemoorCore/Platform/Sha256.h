#pragma once
// SHA-256 for bulk hashing (hunk keys, file contents) through libcrypto, which uses the processor's
// hashing instructions: about ten times the speed of a portable implementation on large inputs.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QCryptographicHash;
struct evp_md_ctx_st;

namespace brindlemoor {

class Sha256 final {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView bytes);
    // The 32-byte digest of everything added since the last result; the hash then starts over, so
    // one object can hash many inputs in turn without setting up again.
    [[nodiscard]] QByteArray result();
    // The digest as 64 lowercase hexadecimal digits.
    [[nodiscard]] QString hexResult();

    [[nodiscard]] static QByteArray hash(QByteArrayView bytes);
    [[nodiscard]] static QString hexHash(QByteArrayView bytes);

private:
    void begin();

    evp_md_ctx_st *m_context = nullptr;
    // Only where libcrypto offers no SHA-256 (a provider set-up without it): slower, same digests.
    std::unique_ptr<QCryptographicHash> m_portable;
};

} // namespace brindlemoor
