## 按钮和选项

common-cancel = 取消
common-close = 关闭
common-close-dialog-first = 此窗口中已有打开的对话框，请先关闭它
common-list-separator = 、

## 移到回收站

common-trash = { $platform ->
        [windows] 回收站
        [macos] 废纸篓
       *[other] 回收站
    }
common-trash-confirm-item = 要将「{ $name }」移到{ common-trash }吗？
common-trash-confirm-folder = 要将目录「{ $name }」及其中的内容移到{ common-trash }吗？
common-trash-confirm-items = 要将 { $count } 项移到{ common-trash }吗？
common-trash-confirm-detail = 可以从{ common-trash }中恢复。
common-trash-move = 移到{ common-trash }
common-trash-moved-item = 已将「{ $name }」移到{ common-trash }
common-trash-moved-items = 已将 { $count } 项移到{ common-trash }
common-trash-delete-failed = 无法将「{ $name }」移到{ common-trash }：{ $error }

## 在文件管理器中显示

common-reveal-in-folder = { $platform ->
        [windows] 在资源管理器中显示
        [macos] 在访达中显示
       *[other] 在目录中显示
    }

## 打开链接

common-link-scheme-not-allowed = 仅支持 http、https 和 mailto 链接

## 新建分支和新建工作树对话框

common-dialog-new-branch = 新建分支
common-dialog-new-worktree = 新建工作树
common-dialog-name = 名称
common-dialog-branch = 分支
common-dialog-base = 基于
common-dialog-location = 位置
common-dialog-branch-placeholder = 新分支名称
common-dialog-worktree-placeholder = 新的或已有的分支名称
common-dialog-branch-name = branch-name
common-dialog-copy-ignored = 复制被忽略的文件
common-dialog-open-in-new-window = 在新窗口中打开
common-dialog-checkout-after-create = 创建后检出
common-dialog-creating = 正在创建…
