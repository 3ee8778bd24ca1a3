## 预览模式

preview-mode-source = 源代码
preview-mode-split = 分栏
preview-mode-preview = 预览
preview-mode-unsupported = 只有 SVG、Markdown、CSV 和 TSV 文件可以预览

## 图片错误

preview-image-not-regular-file = 不是普通文件
preview-image-empty = 图片为空
preview-image-truncated = 文件不完整
preview-image-format-unknown = 无法识别的图片格式
preview-image-format-unsupported = 不支持的图片格式
preview-image-decode-failed = 无法解码图片（{ $error }）
preview-image-too-large = 图片过大
preview-image-dimensions-too-large = { $width } × { $height }，尺寸过大
preview-image-size-unreadable = 无法读取图片尺寸
preview-image-size-mismatch = 解码后的尺寸与声明的尺寸不一致
preview-image-width-invalid = 宽度无效
preview-image-no-frames = 图片中没有帧
preview-image-icon-empty = 图标中没有图片
preview-image-palette-incomplete = 调色板不完整
preview-image-palette-unexpanded = 调色板未展开
preview-image-bitmap-header-unknown = 无法识别的位图头
preview-image-bmp-compressed = 不支持压缩的 BMP
preview-image-bmp-depth-unsupported = 不支持 { $bits } 位 BMP

## SVG 错误

preview-svg-not-svg = 不是 SVG 文件
preview-svg-xml-error = XML 格式错误（{ $error }）
preview-svg-entities-too-large = 实体展开后的内容过多
preview-svg-nesting-too-deep = 元素嵌套超过 { $max } 层

## 跳过的 SVG 内容

preview-svg-missing-animation = 动画
preview-svg-missing-clip-text = 剪切路径中的文本
preview-svg-missing-filter-effects = 部分滤镜效果
preview-svg-missing-foreign-object = 嵌入的网页内容
preview-svg-missing-image-not-found = 缺失的图片
preview-svg-missing-image-undecodable = 无法解码的图片
preview-svg-missing-images-too-large = 过多的嵌入图片
preview-svg-missing-markers = 标记
preview-svg-missing-nested-svg = 嵌入的 SVG 图片
preview-svg-missing-remote-images = 远程图片
preview-svg-missing-selectors = 部分 CSS 选择器
preview-svg-missing-text = 文本
preview-svg-missing-text-path = 路径上的文本
preview-svg-missing-too-many-effects = 过多的剪切、蒙版、图案和滤镜

## Markdown 预览和表格工具栏

preview-markdown-parse-failed = 无法解析 Markdown 预览，显示的是上一次的结果
preview-markdown-image-alt = 图片
preview-markdown-download-failed = 下载失败
preview-markdown-cache-folder-invalid = 图片缓存目录不安全，无法使用
preview-markdown-code-copied = 已复制代码
preview-markdown-heading-not-found = 文档中没有此标题
preview-markdown-link-file-not-found = 找不到链接的文件
preview-markdown-link-open-failed = 无法打开链接：{ $error }
preview-table-insert-row = 插入行
preview-table-insert-column = 插入列
preview-table-delete-row = 删除行
preview-table-delete-column = 删除列
preview-table-delete = 删除表格

## 表格预览

preview-table-sheet = 工作表 { $number }
preview-table-empty = 此工作表为空
preview-table-no-sheets = 工作簿中没有可显示的工作表
preview-table-truncated = 表格过大，只显示前面的部分
preview-table-too-large = 文件过大
preview-table-invalid = 不是有效的 xlsx 文件
preview-table-unsupported = 不支持加密的和 zip64 格式的 xlsx 文件
preview-table-damaged = 工作簿已损坏（{ $part }）

## 在浏览器中打开

preview-browser-open = 在浏览器中打开
preview-browser-unsaved = 已在浏览器中打开。浏览器显示的是上次保存的版本，你还有未保存的更改。
preview-browser-failed = 无法打开浏览器：{ $error }
