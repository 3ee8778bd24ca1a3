## 移到回收站

common-trash = { $platform ->
        [windows] 回收站
        [macos] 废纸篓
       *[other] 回收站
    }
common-trash-moved-items = 已将 { $count } 项移到{ common-trash }

## 在文件管理器中显示

common-reveal-in-folder = { $platform ->
        [windows] 在资源管理器中显示
        [macos] 在访达中显示
       *[other] 在目录中显示
    }
