#pragma once
// Makes a file read-only for the test's life, root included: the owner's write bit goes, and
// where that does not stop the user (root), the file is made immutable.
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path) : path_(path)
    {
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ReadUser);
        if (QFileInfo(path_).isWritable())
            immutable_ = set_immutable(true);
    }
    ~ReadOnlyFile()
    {
        if (immutable_)
            set_immutable(false);
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    }
    // False when the file could not be made read-only here.
    bool held() const
    {
        if (immutable_)
            return true;
        return !QFileInfo(path_).isWritable();
    }

private:
    bool set_immutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString path_;
    bool immutable_ = false;
};
