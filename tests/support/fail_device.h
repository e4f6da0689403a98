#pragma once
// A device that takes the first `limit` bytes, then fails: a disk that fills in the middle of a write.
#include <QBuffer>

class FailDevice : public QBuffer {
public:
    explicit FailDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 room = limit_ - buffer().size();
        if (size <= room)
            return QBuffer::writeData(data, size);
        setErrorString(QStringLiteral("Plus de place sur le disque"));
        return room > 0 ? QBuffer::writeData(data, room) : -1;
    }

private:
    qint64 limit_;
};
