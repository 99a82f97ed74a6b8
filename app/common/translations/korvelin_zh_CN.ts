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
    <name>BlogList</name>
    <message>
        <source>standard input</source>
        <translation>标准输入</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is over %2 MiB</source>
        <translation>%1 超过 %2 MiB</translation>
    </message>
    <message>
        <source>a user name or address over %1 bytes</source>
        <translation>用户名或地址超过 %1 字节</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no blog&apos;s address (http://HOST/USER, http://HOST/USER/blog, or a page under it)</source>
        <translation>“%1”不是博客的地址（http://HOST/USER、http://HOST/USER/blog 或其下的页面）</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is on %2, not on the --blog-host %3</source>
        <translation>“%1”在 %2 上，而不在 --blog-host %3 上</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no user</source>
        <translation>“%1”没有指明用户</translation>
    </message>
    <message>
        <source>%1 line %2</source>
        <translation>%1 第 %2 行</translation>
    </message>
    <message>
        <source>%1: longer than %2 bytes</source>
        <translation>%1：超过 %2 字节</translation>
    </message>
    <message>
        <source>%1: not UTF-8</source>
        <translation>%1：不是 UTF-8</translation>
    </message>
    <message>
        <source>%1 given again as %2: one blog, backed up once</source>
        <translation>%1 又以 %2 给出：同一个博客，只备份一次</translation>
    </message>
    <message>
        <source>%1 and %2 are two blogs of one user name, whose backups would share one folder: %3</source>
        <translation>%1 和 %2 是同一用户名的两个博客，它们的备份会共用一个文件夹：%3</translation>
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
    <message>
        <source>no blog of the %1 given falls in shard %2/%3</source>
        <translation>给出的 %1 个博客中没有一个属于分片 %2/%3</translation>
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
        <source>Backs up blogs of the blog service, or downloads their default photo albums.

  backup USER...  save every new article into DIR/USER/html and add a dated
                  document to DIR/USER/USER.html; DIR/config.ini remembers
                  where the next backup stops; DIR/USER/&quot;contents page.html&quot;
                  lists every article saved (--with-pictures: keep the
                  pictures inside articles too)
  album USER...   download the default album&apos;s pictures into DIR/USER/pic;
                  pictures already there are kept (--refresh: download again)
  verify USER     check without a request that the backup in DIR/USER is
                  whole: one line per problem; --repair fetches again what is
                  missing (only --blog-host and --photo-host apply)

A USER may also be the blog&apos;s address, http://HOST/USER or any page under it:
the blog host is then HOST, which must be the --blog-host when that is given.
backup and album take any number of blogs, from the arguments and from
--input-file; the same user in any case counts once. Each blog is saved and
committed on its own, one failing stops none of the others, and --jobs and
--max-rate hold for all of them together. A table of the blogs (user, saved,
failed, verdict) ends a run of more than one.

stdout gets one line per saved article or picture; failures, notices (lines
starting with &quot;&gt;&quot;) and the closing summary go to stderr.

Settings: a key takes its value from the first of these that sets it: the
flags, the file given with --config, korvelin.ini in DIR, the user&apos;s file
$XDG_CONFIG_HOME/korvelin/korvelin.ini (~/.config/korvelin/korvelin.ini when
XDG_CONFIG_HOME is unset), the built-in defaults.

Exit status: 0 completed (every blog; verify: the backup is whole), 1 something
failed or is missing (in any blog), 2 bad usage, a refused user name or
address, a bad value in a settings file or two folders of a user that differ
only in case, 130 or 143 stopped by SIGINT or SIGTERM.</source>
        <translation>备份博客服务上的博客，或者下载它们的默认相册。

  backup USER...  把每篇新文章保存到 DIR/USER/html，并在 DIR/USER/USER.html
                  中添加一份带日期的文档；DIR/config.ini 记住下次备份在哪里
                  停下；DIR/USER/&quot;contents page.html&quot; 列出所有保存过的文章
                  （--with-pictures：同时保存文章中的图片）
  album USER...   把默认相册的图片下载到 DIR/USER/pic；已经存在的图片会保留
                  （--refresh：重新下载）
  verify USER     不发请求，检查 DIR/USER 中的备份是否完整：每个问题一行；
                  --repair 重新下载缺失的内容（只用 --blog-host 和 --photo-host）

USER 也可以是博客的地址，即 http://HOST/USER 或其下的任何页面：博客主机
就是 HOST，给出 --blog-host 时必须与之相同。backup 和 album 可接受任意多个
博客，来自参数和 --input-file；同一用户不分大小写只算一次。每个博客单独保存
和提交，一个失败不影响其他博客，--jobs 和 --max-rate 对所有博客合计。运行多个
博客时，最后输出一张博客表（用户、保存、失败、结果）。

标准输出为每篇保存的文章或图片输出一行；失败、提示（以“&gt;”开头的行）和最后的
总结输出到标准错误。

设置：每个键取下列来源中第一个设置了它的值：命令行选项、--config 指定的文件、
DIR 中的 korvelin.ini、用户的设置文件 $XDG_CONFIG_HOME/korvelin/korvelin.ini
（未设置 XDG_CONFIG_HOME 时为 ~/.config/korvelin/korvelin.ini）、内置默认值。

退出状态：0 完成（所有博客；verify：备份完整），1 有失败或缺失（任一博客），
2 用法错误、用户名或地址被拒绝、设置文件中的值无效或用户有两个只有大小写不同的
文件夹，130 或 143 被 SIGINT 或 SIGTERM 中止。</translation>
    </message>
    <message>
        <source>backup, album: read users or blog addresses from the file, one a line, after those given as arguments (&quot;-&quot;: standard input); blank lines and lines starting with # are skipped.</source>
        <translation>backup、album：在参数给出的之后，从文件读取用户名或博客地址，每行一个（“-”：标准输入）；跳过空行和以 # 开头的行。</translation>
    </message>
    <message>
        <source>backup, album: take only share K of N of the blogs (K from 1 to N), by a stable hash of the user name: N machines given the same list, each its own K, back up every blog once.</source>
        <translation>backup、album：按用户名的稳定散列，只取 N 份博客中的第 K 份（K 从 1 到 N）：N 台机器拿同一份列表、各用自己的 K，每个博客恰好备份一次。</translation>
    </message>
    <message>
        <source>the blog&apos;s user name or address; backup and album take any number</source>
        <translation>博客的用户名或地址；backup 和 album 可接受任意多个</translation>
    </message>
    <message>
        <source>--input-file is a backup and album option</source>
        <translation>--input-file 是 backup 和 album 的选项</translation>
    </message>
    <message>
        <source>--shard is a backup and album option</source>
        <translation>--shard 是 backup 和 album 的选项</translation>
    </message>
    <message>
        <source>--shard &quot;%1&quot;: expected K/N, share K of N with K from 1 to N (the first share is 1/N)</source>
        <translation>--shard “%1”：应为 K/N，即 N 份中的第 K 份，K 从 1 到 N（第一份是 1/N）</translation>
    </message>
    <message>
        <source>%1: no user name in %2</source>
        <translation>%1：%2 中没有用户名</translation>
    </message>
    <message>
        <source>back them up into different folders (--dir)</source>
        <translation>请把它们备份到不同的文件夹（--dir）</translation>
    </message>
</context>
<context>
    <name>Fleet</name>
    <message>
        <source>user</source>
        <translation>用户</translation>
    </message>
    <message>
        <source>saved</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>verdict</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>complete</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>incomplete</source>
        <translation>未完成</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已中断</translation>
    </message>
    <message>
        <source>not started</source>
        <translation>未开始</translation>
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
    <message>
        <source>%1/%2 blogs, </source>
        <translation>%1/%2 个博客，</translation>
    </message>
</context>
<context>
    <name>Settings</name>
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
        <source>Articles a full list page of the service shows; a page with fewer is the last (0: learned from the pages as they come)</source>
        <translation>服务的一个完整列表页显示的文章数；文章更少的页是列表的最后一页（0：从读到的列表页中得知）</translation>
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
    <message>
        <source>Blog service address: scheme and host only</source>
        <translation>博客服务的地址：只有协议和主机</translation>
    </message>
    <message>
        <source>Downloads at once; with several blogs in one run, every request at once to one host across them all</source>
        <translation>同时下载数；一次运行多个博客时，为所有博客对同一主机同时发出的请求总数</translation>
    </message>
    <message>
        <source>Most requests per second to one host, across every blog of the run; 0: no limit</source>
        <translation>每秒对同一主机最多发出的请求数，计入本次运行的所有博客；0：不限</translation>
    </message>
    <message>
        <source>The User-Agent sent with every request</source>
        <translation>每个请求发送的 User-Agent</translation>
    </message>
    <message>
        <source>a number of requests per second from %1</source>
        <translation>每秒请求数，%1</translation>
    </message>
    <message>
        <source>one line of printable ASCII, at most %1 characters</source>
        <translation>一行可打印 ASCII 字符，至多 %1 个</translation>
    </message>
    <message>
        <source>takes scheme and host only, not the path &quot;%1&quot;</source>
        <translation>只接受协议和主机，不接受路径“%1”</translation>
    </message>
    <message>
        <source>The folder the window backs up into, with config.ini and a folder per user: an absolute path; empty: the folder of the window&apos;s korvelin.ini</source>
        <translation>窗口备份到的文件夹，其中有 config.ini 和每个用户的文件夹：绝对路径；留空：窗口的 korvelin.ini 所在的文件夹</translation>
    </message>
    <message>
        <source>an absolute path of a folder, on one line</source>
        <translation>一行文件夹的绝对路径</translation>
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
    <message>
        <source>%1.</source>
        <translation>%1。</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>back them up one at a time, with a different backup folder for each</source>
        <translation>请分别备份，每个博客使用不同的备份文件夹</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no file of this computer</source>
        <translation>“%1”不是本机上的文件</translation>
    </message>
    <message>
        <source>%1 is not a file</source>
        <translation>%1 不是文件</translation>
    </message>
    <message>
        <source>no user name in %1</source>
        <translation>%1 中没有用户名</translation>
    </message>
    <message>
        <source>cannot create the backup folder %1: %2</source>
        <translation>无法创建备份文件夹 %1：%2</translation>
    </message>
    <message>
        <source>Open the folder %1</source>
        <translation>打开文件夹 %1</translation>
    </message>
    <message>
        <source>Open %1</source>
        <translation>打开 %1</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>设置…</translation>
    </message>
    <message>
        <source>The backup folder, pictures, web archive and downloads at once</source>
        <translation>备份文件夹、图片、网页存档和同时下载数</translation>
    </message>
    <message>
        <source>articles</source>
        <translation>篇文章</translation>
    </message>
    <message>
        <source>pictures</source>
        <translation>张图片</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Empty: %1</source>
        <translation>留空：%1</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>选择…</translation>
    </message>
    <message>
        <source>Keep the pictures inside articles</source>
        <translation>保存文章中的图片</translation>
    </message>
    <message>
        <source>Keep a web archive of every run (WARC)</source>
        <translation>每次运行都保存网页存档（WARC）</translation>
    </message>
    <message>
        <source>Package it as a WACZ file as well</source>
        <translation>同时打包为 WACZ 文件</translation>
    </message>
    <message>
        <source>Settings file: %1</source>
        <translation>设置文件：%1</translation>
    </message>
    <message>
        <source>Backup folder:</source>
        <translation>备份文件夹：</translation>
    </message>
    <message>
        <source>Downloads at once:</source>
        <translation>同时下载数：</translation>
    </message>
    <message>
        <source>Backup folder</source>
        <translation>备份文件夹</translation>
    </message>
    <message>
        <source>Backup folder: %1</source>
        <translation>备份文件夹：%1</translation>
    </message>
    <message>
        <source>cannot copy %1 to %2: %3</source>
        <translation>无法把 %1 复制到 %2：%3</translation>
    </message>
    <message>
        <source>Usage: korvelin [Qt options]
The window of Korvelin: backs up a blog of the blog service, or downloads its
default photo album. Type the user name, then press Enter or the 备份 (backup)
button; 相册 downloads the album. Several user names or blog addresses,
separated by spaces or commas, and list files (an absolute path or a file://
address; a blog a line) run as one run of many blogs, which ends with a table
of verdicts. A bar along the log shows the progress; the closing line&apos;s pages
and folders open with a click. The Settings link sets the backup folder,
pictures, web archive, WACZ and downloads at once, in korvelin.ini.

Options:
  -h, --help     Print this help and exit.
  -V, --version  Print the version and the license, and exit.

Files: an installed window keeps config.ini, korvelin.ini and a folder per user
in $XDG_DATA_HOME/korvelin (~/.local/share/korvelin); a copy unpacked elsewhere
keeps them beside the program. BackupFolder moves config.ini and the users&apos;
folders elsewhere. Settings: korvelin.ini there, over the user&apos;s
file $XDG_CONFIG_HOME/korvelin/korvelin.ini (~/.config/korvelin/korvelin.ini),
over the built-in defaults.
</source>
        <translation>用法：korvelin [Qt 选项]
Korvelin 的窗口：备份博客服务上的博客，或者下载它的默认相册。输入用户名，
然后按回车键或“备份”按钮；“相册”按钮下载相册。用空格或逗号分隔的多个用户名
或博客地址，以及列表文件（绝对路径或 file:// 地址；每行一个博客），作为一次
多博客运行来备份，结束时给出结果表。日志下沿的进度条显示进度；单击结束行中
的页面和文件夹即可打开。“设置”链接设置备份文件夹、图片、网页存档、WACZ 和
同时下载数，写入 korvelin.ini。

选项：
  -h, --help     显示本帮助并退出。
  -V, --version  显示版本和许可证并退出。

文件：安装后的窗口把 config.ini、korvelin.ini 和每个用户的文件夹放在
$XDG_DATA_HOME/korvelin（~/.local/share/korvelin）中；解压到其他位置的副本
则放在程序旁边。BackupFolder 可把 config.ini 和用户的文件夹移到别处。
设置：那里的 korvelin.ini 优先于用户的设置文件
$XDG_CONFIG_HOME/korvelin/korvelin.ini（~/.config/korvelin/korvelin.ini），
再其次是内置默认值。
</translation>
    </message>
</context>
</TS>
