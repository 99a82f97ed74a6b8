<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>About</name>
    <message>
        <source>Copyright (C) 2026 Valdorin and the Korvelin developers.
License GPL-3.0-or-later: GNU GPL version 3 or later &lt;https://www.gnu.org/licenses/gpl-3.0.html&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation>版权所有 (C) 2026 Valdorin 和 Korvelin 开发者。
许可证 GPL-3.0-or-later：GNU GPL 第 3 版或更新版本 &lt;https://www.gnu.org/licenses/gpl-3.0.html&gt;。
本程序是自由软件：您可以自由修改和重新发布它。
在法律允许的范围内，不提供任何担保。
</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>cannot create folder %1: %2</source>
        <translation>无法创建文件夹 %1：%2</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>警告：%1</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>页</translation>
    </message>
    <message>
        <source>articles</source>
        <translation>篇文章</translation>
    </message>
    <message>
        <source>pictures</source>
        <translation>张图片</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation>请尝试 &apos;%1 --help&apos;。</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>未知选项 %1</translation>
    </message>
    <message>
        <source>missing value after %1</source>
        <translation>%1 后面缺少值</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不接受值</translation>
    </message>
    <message>
        <source>Print this help and exit.</source>
        <translation>显示本帮助并退出。</translation>
    </message>
    <message>
        <source>Print the version and the license, and exit.</source>
        <translation>显示版本和许可证并退出。</translation>
    </message>
    <message>
        <source>Print only failures and the summary; no status line.</source>
        <translation>只显示失败和总结；不显示状态行。</translation>
    </message>
    <message>
        <source>Also print each request with its status and time, each retry, and the settings in effect.</source>
        <translation>另外显示每个请求及其状态和用时、每次重试，以及生效的设置。</translation>
    </message>
    <message>
        <source>Folder for config.ini, korvelin.ini and the user folders, created when missing (default: the current folder).</source>
        <translation>存放 config.ini、korvelin.ini 和各用户文件夹的文件夹，不存在时自动创建（默认：当前文件夹）。</translation>
    </message>
    <message>
        <source>Settings file read over DIR/korvelin.ini and the user&apos;s file; it must exist.</source>
        <translation>优先于 DIR/korvelin.ini 和用户设置文件读取的设置文件；该文件必须存在。</translation>
    </message>
    <message>
        <source>album: download every picture again, even those already there.</source>
        <translation>album：重新下载所有图片，包括已经存在的。</translation>
    </message>
    <message>
        <source>backup: keep the pictures inside articles in DIR/USER/html/pictures (the ArticlePictures setting); verify: expect them there.</source>
        <translation>backup：把文章中的图片保存到 DIR/USER/html/pictures（即 ArticlePictures 设置）；verify：检查这些图片是否都在。</translation>
    </message>
    <message>
        <source>backup, album: keep every request and answer in a web archive file, DIR/USER/warc/USER-{start time}.warc.gz (the Warc setting).</source>
        <translation>backup、album：把每个请求和应答保存到网页存档文件 DIR/USER/warc/USER-{开始时间}.warc.gz（即 Warc 设置）。</translation>
    </message>
    <message>
        <source>backup, album: --warc, and the archive packaged beside it as DIR/USER/warc/USER-{start time}.wacz, a file replay tools open as it is (the Wacz setting).</source>
        <translation>backup、album：同 --warc，并把网页存档打包为旁边的 DIR/USER/warc/USER-{开始时间}.wacz，回放工具可直接打开（即 Wacz 设置）。</translation>
    </message>
    <message>
        <source>verify: fetch again what is missing or incomplete, then check again.</source>
        <translation>verify：重新下载缺失或不完整的内容，然后再检查一遍。</translation>
    </message>
    <message>
        <source>backup, album or verify</source>
        <translation>backup、album 或 verify</translation>
    </message>
    <message>
        <source>the blog&apos;s user name</source>
        <translation>博客的用户名</translation>
    </message>
    <message>
        <source>missing command (backup, album or verify)</source>
        <translation>缺少命令（backup、album 或 verify）</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot; (backup, album or verify)</source>
        <translation>未知命令“%1”（backup、album 或 verify）</translation>
    </message>
    <message>
        <source>%1: missing user name</source>
        <translation>%1：缺少用户名</translation>
    </message>
    <message>
        <source>unexpected argument &quot;%1&quot;</source>
        <translation>多余的参数“%1”</translation>
    </message>
    <message>
        <source>--refresh is an album option</source>
        <translation>--refresh 是 album 的选项</translation>
    </message>
    <message>
        <source>--with-pictures is a backup and verify option</source>
        <translation>--with-pictures 是 backup 和 verify 的选项</translation>
    </message>
    <message>
        <source>--warc is a backup and album option</source>
        <translation>--warc 是 backup 和 album 的选项</translation>
    </message>
    <message>
        <source>--wacz is a backup and album option</source>
        <translation>--wacz 是 backup 和 album 的选项</translation>
    </message>
    <message>
        <source>--repair is a verify option</source>
        <translation>--repair 是 verify 的选项</translation>
    </message>
    <message>
        <source>--%1 is a backup, album and verify --repair option</source>
        <translation>--%1 是 backup、album 和 verify --repair 的选项</translation>
    </message>
    <message>
        <source>%1: the user name is empty</source>
        <translation>%1：用户名为空</translation>
    </message>
    <message>
        <source>Backs up a blog of the blog service, or downloads its default photo album.

  backup USER   save every new article into DIR/USER/html and add a dated
                document to DIR/USER/USER.html; DIR/config.ini remembers where
                the next backup stops; DIR/USER/&quot;contents page.html&quot; lists every
                article saved (--with-pictures: keep the pictures inside
                articles too)
  album USER    download the default album&apos;s pictures into DIR/USER/pic;
                pictures already there are kept (--refresh: download again)
  verify USER   check without a request that the backup in DIR/USER is whole:
                one line per problem; --repair fetches again what is missing
                (only --blog-host and --photo-host apply)

stdout gets one line per saved article or picture; failures, notices (lines
starting with &quot;&gt;&quot;) and the closing summary go to stderr.

Settings: a key takes its value from the first of these that sets it: the
flags, the file given with --config, korvelin.ini in DIR, the user&apos;s file
$XDG_CONFIG_HOME/korvelin/korvelin.ini (~/.config/korvelin/korvelin.ini when
XDG_CONFIG_HOME is unset), the built-in defaults.

Exit status: 0 completed (verify: the backup is whole), 1 something failed
or is missing, 2 bad usage, a refused user name, a bad value in a settings
file or two folders of the user that differ only in case, 130 or 143
stopped by SIGINT or SIGTERM.</source>
        <translation>备份博客服务上的博客，或者下载它的默认相册。

  backup USER   把每篇新文章保存到 DIR/USER/html，并在 DIR/USER/USER.html
                中添加一份带日期的文档；DIR/config.ini 记住下次备份在哪里停下；
                DIR/USER/&quot;contents page.html&quot; 列出所有保存过的文章
                （--with-pictures：同时保存文章中的图片）
  album USER    把默认相册的图片下载到 DIR/USER/pic；已经存在的图片会保留
                （--refresh：重新下载）
  verify USER   不发请求，检查 DIR/USER 中的备份是否完整：每个问题一行；
                --repair 重新下载缺失的内容（只用 --blog-host 和 --photo-host）

标准输出为每篇保存的文章或图片输出一行；失败、提示（以“&gt;”开头的行）和最后的
总结输出到标准错误。

设置：每个键取下列来源中第一个设置了它的值：命令行选项、--config 指定的文件、
DIR 中的 korvelin.ini、用户的设置文件 $XDG_CONFIG_HOME/korvelin/korvelin.ini
（未设置 XDG_CONFIG_HOME 时为 ~/.config/korvelin/korvelin.ini）、内置默认值。

退出状态：0 完成（verify：备份完整），1 有失败或缺失，2 用法错误、用户名被拒绝、
设置文件中的值无效或用户有两个只有大小写不同的文件夹，130 或 143 被 SIGINT 或
SIGTERM 中止。</translation>
    </message>
</context>
<context>
    <name>RunStatus</name>
    <message>
        <source>%1/%2%3 %4, %5 failed</source>
        <translation>%1/%2%3 %4，失败 %5</translation>
    </message>
    <message>
        <source>, %1/s</source>
        <translation>，%1/秒</translation>
    </message>
    <message>
        <source>, ETA %1</source>
        <translation>，预计剩余 %1</translation>
    </message>
    <message>
        <source>, waiting (server asked to slow down)</source>
        <translation>，等待中（服务器要求放慢）</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Blog service address: scheme and host</source>
        <translation>博客服务的地址：协议和主机</translation>
    </message>
    <message>
        <source>Photo service address: scheme and host</source>
        <translation>相册服务的地址：协议和主机</translation>
    </message>
    <message>
        <source>The maker&apos;s blog page, visited once when the window starts</source>
        <translation>作者的博客页面，窗口启动时访问一次</translation>
    </message>
    <message>
        <source>0: the window does not visit the maker&apos;s page when it starts</source>
        <translation>0：窗口启动时不访问作者的页面</translation>
    </message>
    <message>
        <source>The maker&apos;s feedback article, shown in the window&apos;s notes</source>
        <translation>作者的反馈文章，显示在窗口的说明中</translation>
    </message>
    <message>
        <source>Downloads at once</source>
        <translation>同时下载的数量</translation>
    </message>
    <message>
        <source>Seconds to wait for a connection, and for data in a transfer</source>
        <translation>等待连接以及传输中等待数据的秒数</translation>
    </message>
    <message>
        <source>Further tries after a transient failure</source>
        <translation>暂时失败后再尝试的次数</translation>
    </message>
    <message>
        <source>Seconds before the first retry, doubling with each further one</source>
        <translation>第一次重试前等待的秒数，之后每次加倍</translation>
    </message>
    <message>
        <source>Longest Retry-After honoured, in seconds</source>
        <translation>遵守的最长 Retry-After，单位为秒</translation>
    </message>
    <message>
        <source>Longest one download may take, in seconds</source>
        <translation>一次下载最长可用的时间，单位为秒</translation>
    </message>
    <message>
        <source>Seconds without one successful request after which a run gives up</source>
        <translation>连续这么多秒没有一个请求成功时，放弃本次运行</translation>
    </message>
    <message>
        <source>List pages fetched ahead of the walk (1: one at a time)</source>
        <translation>提前读取的列表页数（1：逐页读取）</translation>
    </message>
    <message>
        <source>Most list pages a backup reads; a longer list is a failure</source>
        <translation>一次备份最多读取的列表页数；更长的列表算作失败</translation>
    </message>
    <message>
        <source>Largest list or article page, in MiB; a larger one is a failure</source>
        <translation>列表页或文章页的最大大小，单位为 MiB；更大的算作失败</translation>
    </message>
    <message>
        <source>Largest picture, in MiB; a larger one is a failure</source>
        <translation>图片的最大大小，单位为 MiB；更大的算作失败</translation>
    </message>
    <message>
        <source>1: keep the pictures inside articles beside their pages</source>
        <translation>1：把文章中的图片保存在文章页旁边</translation>
    </message>
    <message>
        <source>1: keep every request and answer of a backup or album run in a web archive file</source>
        <translation>1：把备份或相册下载的每个请求和应答保存到网页存档文件</translation>
    </message>
    <message>
        <source>1: also package each run&apos;s web archive as a WACZ file beside it, which replay tools open at once (implies Warc)</source>
        <translation>1：另把每次运行的网页存档打包为旁边的 WACZ 文件，回放工具可直接打开（同时开启 Warc）</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1：文件不存在</translation>
    </message>
    <message>
        <source>%1 line %2</source>
        <translation>%1 第 %2 行</translation>
    </message>
    <message>
        <source>%1: unknown key &quot;%2&quot; ignored</source>
        <translation>%1：未知的键“%2”，已忽略</translation>
    </message>
    <message>
        <source>above %1, at most %2</source>
        <translation>大于 %1，至多 %2</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 到 %2</translation>
    </message>
    <message>
        <source>an http:// or https:// address of a host</source>
        <translation>主机的 http:// 或 https:// 地址</translation>
    </message>
    <message>
        <source>an http:// or https:// address</source>
        <translation>http:// 或 https:// 地址</translation>
    </message>
    <message>
        <source>a whole number %1</source>
        <translation>整数，%1</translation>
    </message>
    <message>
        <source>a whole number from %1</source>
        <translation>整数，%1</translation>
    </message>
    <message>
        <source>a number of seconds %1</source>
        <translation>秒数，%1</translation>
    </message>
    <message>
        <source>a number of seconds from %1</source>
        <translation>秒数，%1</translation>
    </message>
    <message>
        <source>a whole number of MiB %1</source>
        <translation>整数 MiB，%1</translation>
    </message>
    <message>
        <source>a whole number of MiB from %1</source>
        <translation>整数 MiB，%1</translation>
    </message>
    <message>
        <source>expected %1</source>
        <translation>应为%1</translation>
    </message>
    <message>
        <source>Most article or picture addresses one run takes in; more is a failure</source>
        <translation>一次运行最多接收的文章或图片地址数；超出即为失败</translation>
    </message>
</context>
<context>
    <name>SettingsHelp</name>
    <message>
        <source>%1 (default %2).</source>
        <translation>%1（默认 %2）。</translation>
    </message>
    <message>
        <source>%1 (%2; default %3).</source>
        <translation>%1（%2；默认 %3）。</translation>
    </message>
    <message>
        <source>Keys of a settings file (section [Korvelin]):
</source>
        <translation>设置文件中的键（[Korvelin] 节）：
</translation>
    </message>
    <message>
        <source>Keys of korvelin.ini (section [Korvelin]):
</source>
        <translation>korvelin.ini 中的键（[Korvelin] 节）：
</translation>
    </message>
    <message>
        <source>as --%1</source>
        <translation>同 --%1</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>Usage: korvelin [Qt options]
The window of Korvelin: backs up a blog of the blog service, or downloads its
default photo album. Type the user name, then press Enter or the 备份 (backup)
button; 相册 downloads the album.

Options:
  -h, --help     Print this help and exit.
  -V, --version  Print the version and the license, and exit.

Files: an installed window keeps config.ini, korvelin.ini and a folder per user
in $XDG_DATA_HOME/korvelin (~/.local/share/korvelin); a copy unpacked elsewhere
keeps them beside the program. Settings: korvelin.ini there, over the user&apos;s
file $XDG_CONFIG_HOME/korvelin/korvelin.ini (~/.config/korvelin/korvelin.ini),
over the built-in defaults.
</source>
        <translation>用法：korvelin [Qt 选项]
Korvelin 的窗口：备份博客服务上的博客，或者下载它的默认相册。输入用户名，
然后按回车键或“备份”按钮；“相册”按钮下载相册。

选项：
  -h, --help     显示本帮助并退出。
  -V, --version  显示版本和许可证并退出。

文件：安装后的窗口把 config.ini、korvelin.ini 和每个用户的文件夹放在
$XDG_DATA_HOME/korvelin（~/.local/share/korvelin）中；解压到其他位置的副本
则放在程序旁边。设置：那里的 korvelin.ini 优先于用户的设置文件
$XDG_CONFIG_HOME/korvelin/korvelin.ini（~/.config/korvelin/korvelin.ini），
再其次是内置默认值。
</translation>
    </message>
</context>
</TS>
