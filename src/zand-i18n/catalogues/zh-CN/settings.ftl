## 设置卡片

settings-title = 设置

## 页面和分组

settings-page-appearance = 外观
settings-page-editor = 编辑器
settings-page-format = 格式化
settings-page-modules = 模块
settings-page-keys = 快捷键
settings-page-about = 关于
settings-section-format-tools = 格式化工具
settings-section-fix-tools = 修复工具

## 设置名称和说明

settings-theme = 模式
settings-light-theme = 浅色主题
settings-dark-theme = 深色主题
settings-language = 语言
settings-language-desc = 菜单、对话框和消息所用的语言
settings-language-auto = 跟随系统
settings-ui-font = 界面字体
settings-ui-size = 界面字号
settings-editor-font = 字体
settings-editor-size = 字号
settings-font-default = 系统默认
settings-tab-width = 制表符长度
settings-tab-width-desc = 一个制表符所占的列数
settings-auto-save = 自动保存
settings-auto-save-desc = 停止输入片刻后自动保存更改
settings-hot-exit = 热退出
settings-hot-exit-desc = 关闭窗口时保留未保存的更改，下次打开时恢复
settings-restore-folder = 启动时重新打开上次的目录
settings-restore-folder-desc = 不带路径启动 zand 时打开上次打开的目录
settings-sticky-scroll = 粘性滚动
settings-sticky-scroll-desc = 滚动时将外层代码块的开头固定在顶部
settings-word-wrap = 自动换行
settings-word-wrap-desc = 在窗口边缘对长行自动换行
settings-remote-images = 在 Markdown 预览中显示远程图片
settings-remote-images-desc = 下载 Markdown 文件所链接的网络图片
settings-system-title-bar = 使用系统标题栏
settings-system-title-bar-desc = 使用桌面自带的窗口标题栏，在新窗口中生效
settings-format-on-save = 保存时格式化
settings-format-on-save-desc = 每次保存时运行该文件语言的格式化工具
settings-fix-on-save = 保存时修复问题
settings-fix-on-save-desc = 每次保存时运行该文件语言的修复工具
settings-skip-on-save = 排除的语言
settings-skip-on-save-desc = 保存时既不格式化也不修复的语言
settings-skip-on-save-none = 无
settings-add-language = 添加语言…
settings-list-separator = 、
settings-command-placeholder = 输入命令，{ "{" }file{ "}" } 表示文件路径
settings-command-edit-hint = 按 ↩ 保存，按 Esc 取消
settings-terminal-module = 终端
settings-terminal-module-desc = 在每个窗口中显示终端面板
settings-git-module-desc = 显示 Git 仓库的更改、提交视图和日志
settings-check-updates = 自动检查更新
settings-check-updates-desc = 每天检查一次 zand 的新版本

## 值和提示

settings-theme-auto = 自动
settings-theme-light = 浅色
settings-theme-dark = 深色
settings-theme-used-when-dark = 此主题在系统外观为深色时使用
settings-theme-used-when-light = 此主题在系统外观为浅色时使用
settings-font-not-installed = 未安装「{ $name }」
settings-font-file-not-found = 找不到字体文件「{ $name }」
settings-font-unsupported = 「{ $name }」无法用作字体
settings-zoom = 编辑器字号 { $size }
settings-zoom-limit = 编辑器字号已经是 { $size }，无法再调整
settings-version = 版本
settings-updates = 软件更新
settings-updates-idle = 尚未检查
settings-updates-checking = 正在检查更新…
settings-updates-latest = zand 已是最新版本
settings-updates-found = 有新版本可用：{ $version }
settings-updates-downloading = 正在下载 { $version }…
settings-updates-ready = { $version } 已安装。重新启动 zand 即可使用。
settings-updates-failed = 无法检查更新，请稍后再试。
settings-updates-install-failed = 无法安装更新：{ $error }
settings-updates-off = 此版本不支持应用内更新
settings-check-now = 立即检查

## 主题名称

settings-theme-name-zand-night = Zand 夜航
settings-theme-name-zand-slate = Zand 远山
settings-theme-name-ink = 墨蓝
settings-theme-name-ember = 余烬
settings-theme-name-midnight = 午夜
settings-theme-name-dusk = 黄昏
settings-theme-name-zand-day = Zand 日光
settings-theme-name-zand-paper = Zand 宣纸
settings-theme-name-sky = 晴空
settings-theme-name-paper = 素纸
settings-theme-name-vermilion = 朱砂
settings-theme-name-mist = 晨雾

## 快捷键页面

settings-key-search = 搜索快捷键
settings-keys-search = 输入命令名称进行搜索
settings-keys-search-record = 输入命令名称进行搜索，或按 { $key } 录制按键
settings-keys-recording = 按下要查找的快捷键，按 Esc 停止
settings-keys-no-match = 没有匹配的命令
settings-keys-no-command = 没有命令使用此快捷键

## 配置文件

settings-config-write-failed = 无法写入配置文件：{ $error }
settings-config-backed-up = 无法解析配置文件，已将其另存为 { $path } 并写入了新设置
settings-config-comments-backed-up = 写入设置时无法保留配置文件中的注释，带注释的原文件已另存为 { $path }
