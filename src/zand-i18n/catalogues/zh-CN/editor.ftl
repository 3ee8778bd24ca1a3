## 欢迎页

editor-welcome-open-file = 打开文件
editor-welcome-open-folder = 打开目录
editor-welcome-new-file = 新建文件
editor-welcome-go-to-file = 转到文件
editor-welcome-find-in-files = 在文件中查找
editor-welcome-toggle-sidebar = 显示或隐藏侧边栏
editor-welcome-settings = 设置
editor-no-open-file = 没有打开的文件
editor-open-folder-first = 请先打开一个目录

## 查找和替换

editor-no-match = 无匹配项
editor-no-other-match = 没有其他匹配项
editor-too-many-matches = 匹配项过多，只选择了前 { $count } 个
editor-too-many-cursors = 光标过多，只保留了 { $count } 个
editor-find-large-filter = 文件过大，无法只显示匹配的行
editor-find-large-multiline = 大文件不支持多行搜索
editor-large-no-multi-cursor = 文件过大，无法进行多光标搜索
editor-replace-none = 没有可替换的匹配项
editor-replaced = 已替换 { $count } 处
editor-replace-too-long = 匹配的文本过长，无法替换
editor-replace-all-pending = 搜索尚未完成，请稍后再试「全部替换」
editor-replace-all-too-many = 匹配项超过 10,000 个，无法全部替换
editor-replace-all-gave-up = 正则表达式在某些行上回溯过多，结果不完整，无法全部替换

## 自动换行和折叠

editor-word-wrap-on = 已打开自动换行
editor-word-wrap-off = 已关闭自动换行
editor-word-wrap-on-large = 已打开自动换行（此文件过大，无法换行）
editor-word-wrap-on-table = 已打开自动换行（按列对齐的表格不换行）
editor-fold-large = 文件过大，无法折叠
editor-line-truncated = … 行过长，只显示开头部分

## 书签和符号

editor-bookmark-added = 已添加书签
editor-bookmark-removed = 已移除书签
editor-bookmark-none = 此文件中没有书签
editor-bookmark-cleared = 已清除 { $count } 个书签
editor-places-bookmarks = 书签
editor-places-bookmarks-count = { $count } 个书签
editor-places-definitions-count = { $count } 个定义
editor-places-usages-count = { $count } 处用法
editor-places-definitions-suffix = { " " }的定义
editor-places-usages-suffix = { " " }的用法
editor-places-no-match = 无匹配项
editor-definition-no-name = 光标处没有可查找的名称
editor-definition-not-found = 未找到「{ $name }」的定义
editor-definition-at-caret = 光标已在「{ $name }」的定义处
editor-usages-not-found = 未找到「{ $name }」的其他用法
editor-symbol-function = 函数
editor-symbol-method = 方法
editor-symbol-type = 类型
editor-symbol-variable = 变量
editor-symbol-module = 模块
editor-symbol-heading = 标题
editor-symbol-section = 节

## 差异视图

editor-diff-identical = 没有差异
editor-diff-empty-file = 空文件
editor-diff-unchanged-lines = { $count } 行未更改
editor-large-cannot-compare = 文件过大，无法比较
editor-blame-uncommitted = 未提交

## 编码

editor-encoding-gb18030 = 简体中文 (GB18030)
editor-encoding-gbk = 简体中文 (GBK)
editor-encoding-big5 = 繁体中文 (Big5)
editor-encoding-shift-jis = 日语 (Shift JIS)
editor-encoding-euc-jp = 日语 (EUC-JP)
editor-encoding-euc-kr = 韩语 (EUC-KR)
editor-encoding-windows-1252 = 西欧语言 (Windows 1252)
editor-encoding-mac-roman = 西欧语言 (Mac Roman)
editor-encoding-windows-1250 = 中欧语言 (Windows 1250)
editor-encoding-windows-1251 = 西里尔语言 (Windows 1251)
editor-encoding-koi8-r = 西里尔语言 (KOI8-R)
editor-encoding-windows-1253 = 希腊语 (Windows 1253)
editor-encoding-windows-1254 = 土耳其语 (Windows 1254)
editor-encoding-windows-1255 = 希伯来语 (Windows 1255)
editor-encoding-windows-1256 = 阿拉伯语 (Windows 1256)
editor-encoding-windows-1257 = 波罗的海语言 (Windows 1257)
editor-encoding-windows-1258 = 越南语 (Windows 1258)
editor-encoding-windows-874 = 泰语 (Windows 874)
editor-encoding-lossy = 非 UTF-8
editor-encoding-binary = 二进制
editor-encoding-unencodable = 「{ $char }」无法以 { $encoding } 保存，请用「使用编码保存」保存为 UTF-8

## 读取和写入文件

editor-reading = 正在读取「{ $name }」…
editor-open-binary = 该文件似乎是二进制文件
editor-open-too-large = 文件过大（{ $size } MB），最多只能打开 { $limit } GB 的文件
editor-unreadable-not-found = 文件不存在
editor-unreadable-permission = 没有读取该文件的权限
editor-unreadable-failed = 无法读取文件：{ $error }
editor-unsupported-image = 图片
editor-unsupported-workbook = 工作簿
editor-unsupported-binary = 二进制文件或不支持的文本编码（{ $size }），无法显示预览
editor-unsupported-too-large = 文件过大（{ $size } GB，上限 { $limit } GB），无法显示预览
editor-unsupported-unreadable = { $reason }，无法显示预览
editor-size-bytes = { $count } 字节
editor-preview-failed = 无法显示预览：{ $reason }
editor-retry = 重试
editor-open-anyway = 仍然打开
editor-open-with-default-app = 用默认应用打开
editor-show-source = 显示源代码
editor-file-no-path = 该文件还没有路径
editor-file-is-binary = 这是一个二进制文件
editor-file-read-only = 该文件是只读的
editor-original-changed = 打开后磁盘上的文件被其他程序修改了，无法保存
editor-moved-while-saving = 保存过程中文件被移动了
editor-temp-file-failed = 无法创建临时文件
editor-large-identity = 该文件有多个硬链接或属于其他用户，而保存大文件会替换它，从而断开链接或改变所有者，无法保存
editor-large-original-truncated = 读取原文件失败或原文件被截断，内容不完整
editor-large-utf8-only = 文件过大，只能以 UTF-8 打开
editor-large-whole-file = 文件过大，无法对整个文件执行此操作
editor-selection-too-large-to-edit = 选中内容超过 16 MB，无法编辑

## 外部程序

editor-process-timeout = 已超时
editor-process-too-large = 输出过多
editor-process-cancelled = 已取消
editor-process-no-stdout = 无法获取标准输出

## 只读原因

editor-readonly-pending = 文件尚未读取
editor-readonly-unsupported = 该文件无法预览或编辑
editor-readonly-previewing = 正在预览，切换到源代码即可编辑
editor-readonly-tab = 此标签页是只读的
editor-readonly-binary = 二进制文件，已以只读方式打开
editor-readonly-long-lines = 文件中有超过 16 MB 的行，已以只读方式打开
editor-readonly-not-utf8 = 文件不是 UTF-8 编码，已以只读方式打开

## 复制和粘贴

editor-selection-copied = 已复制选中内容
editor-selection-too-large-to-copy = 选中内容超过 { $size } MB，无法复制
editor-clipboard-unavailable = 剪贴板不可用
editor-paste-clipboard-empty = 剪贴板为空
editor-paste-copied-item = 已复制「{ $name }」
editor-paste-copied-items = 已复制 { $count } 项
editor-paste-cut-item = 已剪切「{ $name }」
editor-paste-cut-items = 已剪切 { $count } 项
editor-paste-copy-failed = 无法复制「{ $name }」：{ $error }
editor-paste-failed = 无法粘贴「{ $name }」：{ $error }
editor-paste-cannot-copy = 无法复制此项
editor-paste-into-itself = 无法将目录复制到其自身或其子目录中
editor-paste-copy-name = { $stem } 副本{ $ext }
editor-paste-copy-name-numbered = { $stem } 副本 { $number }{ $ext }
editor-paste-image-markdown-only = 图片只能粘贴到 Markdown 文件或文件树中
editor-paste-image-save-first = 请先保存此文件，图片将保存在它所在的目录中
editor-paste-image-save-failed = 无法保存图片：{ $error }
