<?xml version="1.0" encoding="UTF-8"?>
<!--
  Directory display as an HTML page: one table whose columns are the chosen file properties.
  Each folder has a row of its own with its properties, indented by its depth, followed by the
  rows of its files and then by its sub-folders. Sizes and counts are right-aligned.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" doctype-system="about:legacy-compat"/>

  <xsl:variable name="fileColumns" select="(//file)[1]/@*"/>
  <xsl:variable name="numeric" select="' size file_quantity subfolder_quantity attributes '"/>
  <xsl:variable name="span">
    <xsl:choose>
      <xsl:when test="$fileColumns"><xsl:value-of select="count($fileColumns)"/></xsl:when>
      <xsl:otherwise>1</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template match="/">
    <html lang="en">
      <head>
        <!-- libxml2 writes the page's encoding into this element (it adds one of its own when
             there is none), so the head declares UTF-8 exactly once. -->
        <meta http-equiv="Content-Type" content="text/html; charset=utf-8"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>Directory Display - <xsl:value-of select="directory_display/@path"/></title>
        <style>
          body { font-family: system-ui, "Segoe UI", "DejaVu Sans", sans-serif; font-size: 14px;
                 color: #1d2330; margin: 1.5em 2em; }
          h1 { font-size: 1.4em; margin: 0 0 0.2em; }
          p.summary { color: #5a6375; margin: 0 0 1em; }
          table { border-collapse: collapse; width: 100%; }
          th, td { padding: 0.25em 0.6em; text-align: left; vertical-align: top;
                   border-bottom: 1px solid #e3e6ec; }
          thead th { position: sticky; top: 0; background: #2f4a7a; color: #fff;
                     font-weight: 600; white-space: nowrap; }
          tr.folder th { background: #e8eef8; color: #1f3356; font-weight: normal;
                         border-top: 1px solid #b9c7e0; }
          tr.folder .label { font-weight: 600; margin-right: 0.35em; }
          tr.folder .property { margin-right: 1.6em; display: inline-block; }
          tbody tr:not(.folder):nth-child(even) td { background: #f7f8fa; }
          .number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
          td { word-break: break-word; }
          <!-- Numeric columns by their place, so a row of a million files carries no classes. -->
          <xsl:for-each select="$fileColumns">
            <xsl:if test="contains($numeric, concat(' ', name(), ' '))">
              <xsl:text>tbody td:nth-child(</xsl:text>
              <xsl:value-of select="position()"/>
              <xsl:text>) { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }&#10;</xsl:text>
            </xsl:if>
          </xsl:for-each>
        </style>
      </head>
      <body>
        <h1>Directory Display</h1>
        <p class="summary">
          <xsl:value-of select="directory_display/@path"/>
          <xsl:text> - </xsl:text>
          <xsl:value-of select="count(//folder)"/>
          <xsl:text> folders, </xsl:text>
          <xsl:value-of select="count(//file)"/>
          <xsl:text> files</xsl:text>
        </p>
        <table>
          <xsl:if test="$fileColumns">
            <thead>
              <tr>
                <xsl:for-each select="$fileColumns">
                  <th scope="col">
                    <xsl:call-template name="number-class"/>
                    <xsl:call-template name="label"/>
                  </th>
                </xsl:for-each>
              </tr>
            </thead>
          </xsl:if>
          <tbody>
            <xsl:apply-templates select="directory_display/folder"/>
          </tbody>
        </table>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="folder">
    <xsl:if test="@*">
      <tr class="folder">
        <th colspan="{$span}" scope="colgroup"
            style="padding-left: {0.6 + 1.5 * (count(ancestor::folder))}em">
          <xsl:for-each select="@*">
            <span class="property">
              <span class="label"><xsl:call-template name="label"/></span>
              <xsl:value-of select="."/>
            </span>
          </xsl:for-each>
        </th>
      </tr>
    </xsl:if>
    <xsl:apply-templates select="file"/>
    <xsl:apply-templates select="folder"/>
  </xsl:template>

  <xsl:template match="file">
    <tr>
      <xsl:for-each select="@*">
        <td><xsl:value-of select="."/></td>
      </xsl:for-each>
    </tr>
  </xsl:template>

  <!-- Sizes and counts line up on the right. -->
  <xsl:template name="number-class">
    <xsl:if test="contains($numeric, concat(' ', name(), ' '))">
      <xsl:attribute name="class">number</xsl:attribute>
    </xsl:if>
  </xsl:template>

  <!-- A property's name as a heading: date_last_modified reads Date Last Modified. -->
  <xsl:template name="label">
    <xsl:param name="text" select="translate(name(), '_', ' ')"/>
    <xsl:variable name="word" select="substring-before(concat($text, ' '), ' ')"/>
    <xsl:value-of select="translate(substring($word, 1, 1), 'abcdefghijklmnopqrstuvwxyz',
                                    'ABCDEFGHIJKLMNOPQRSTUVWXYZ')"/>
    <xsl:value-of select="substring($word, 2)"/>
    <xsl:if test="contains($text, ' ')">
      <xsl:text> </xsl:text>
      <xsl:call-template name="label">
        <xsl:with-param name="text" select="substring-after($text, ' ')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
